// The automatic login beside a minimal DevTools-pipe client of this file's own, on the same page served
// from 127.0.0.1 by the same headless Chromium: with the browser running, page complete -> the server
// has the POST (fill and submit); and from a cold start, launch -> POST. Ours goes through the
// program's browser seam and login forms exactly as Go and its timer do, without the timer's wait of
// up to a second, which is the program's own pacing and is printed apart. Prints each phase and the
// ratios.
#include "Figures.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "platform/LoginForms.h"
#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double FillTarget = 1.2;
constexpr double ColdTarget = 1.1;
const QByteArray Page = R"(<html><body><form action="/session" method="post"><input type="text" name="user">
    <input type="password" name="pass"><input type="submit" value="Log in"></form></body></html>)";
const QString User = QStringLiteral("bench-user");
const QString Password = QStringLiteral("bench pass '\"");

LocalHttpServer* server = nullptr;
QTemporaryDir* home = nullptr;
std::map<std::string, std::vector<double>> phases; // milliseconds per run

double ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

void waitForPost(qsizetype before) {
    QElapsedTimer clock;
    clock.start();
    while (server->posts().size() <= before) {
        if (clock.elapsed() > 20000)
            throw std::runtime_error("the server got no POST");
        QThread::usleep(200);
    }
}

void fail(const QString& what, const QString& error) {
    throw std::runtime_error(QString(what + QStringLiteral(": ") + error).toStdString());
}

// The browser that was asked to close has let go of its profile (it removes its lock last).
void waitForExit() {
    const QString lock = platform::Browser::profileFolder(QCoreApplication::applicationDirPath()) +
                         QStringLiteral("/SingletonLock");
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(lock).isSymLink() && clock.elapsed() < 10000)
        QThread::msleep(20);
    QThread::msleep(100);
}

// ---- Ours: the browser seam and the login forms, as Go and its timer use them

std::shared_ptr<platform::BrowserWindow> ourNewWindow() {
    QString error;
    std::shared_ptr<platform::BrowserWindow> window = platform::Browser::instance().newWindow(&error);
    if (!window)
        fail(QStringLiteral("window"), error);
    return window;
}

// Navigates the window to the login page and keeps its document once complete.
void ourCompletePage(platform::BrowserWindow& window) {
    QString error;
    if (!window.navigate(server->url(QStringLiteral("/login")), &error) || !window.show(&error))
        fail(QStringLiteral("navigate"), error);
    while (window.busy(&error))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (!error.isEmpty() || !window.keepDocument(&error))
        fail(QStringLiteral("document"), error);
    while (window.readyState(&error) != QLatin1String("complete"))
        if (!error.isEmpty())
            fail(QStringLiteral("ready state"), error);
}

void ourFillAndSubmit(platform::BrowserWindow& window) {
    QString error;
    platform::loginforms::Filled filled;
    int submitted = 0;
    if (!platform::loginforms::fill(window, User, Password, &filled, &error) ||
        !platform::loginforms::submit(window, &submitted, &error))
        fail(QStringLiteral("fill"), error);
}

// ---- The minimal client: launch, navigate, fill by Runtime.callFunctionOn, submit

class MinimalClient {
public:
    MinimalClient() {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            throw std::runtime_error("socketpair");
        fd_ = pair[0];
        const std::string profile = QString(home->path() + QStringLiteral("/minimal")).toStdString();
        std::vector<std::string> args{
            QStandardPaths::findExecutable(QStringLiteral("chromium")).toStdString(),
            "--remote-debugging-pipe", "--user-data-dir=" + profile, "--no-first-run", "--no-startup-window"};
        if (::geteuid() == 0)
            args.push_back("--no-sandbox");
        for (const QString& a : QProcess::splitCommand(qEnvironmentVariable("PELMORA_BROWSER_ARGS")))
            args.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 4);
        const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        if (rc != 0)
            throw std::runtime_error("cannot start chromium");
    }
    ~MinimalClient() {
        call(QStringLiteral("Browser.close"), {});
        ::close(fd_);
        ::waitpid(pid_, nullptr, 0);
    }

    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session = {}) {
        const int id = next_++;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            message.insert(QStringLiteral("sessionId"), session);
        const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        if (::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
            throw std::runtime_error("send");
        for (;;) {
            qsizetype end;
            while ((end = buffer_.indexOf('\0')) >= 0) {
                const QJsonObject answer = QJsonDocument::fromJson(buffer_.left(end)).object();
                buffer_.remove(0, end + 1);
                if (answer.value(QStringLiteral("id")).toInt() == id)
                    return answer.value(QStringLiteral("result")).toObject();
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0)
                throw std::runtime_error("no answer");
            char chunk[65536];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                throw std::runtime_error("browser gone");
            buffer_.append(chunk, n);
        }
    }

    // A new window on the page, complete; returns its session and the document's object.
    QPair<QString, QString> openPage() {
        const QString target =
            call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}, {"newWindow", true}})
                .value(QStringLiteral("targetId"))
                .toString();
        const QString session =
            call(QStringLiteral("Target.attachToTarget"), {{"targetId", target}, {"flatten", true}})
                .value(QStringLiteral("sessionId"))
                .toString();
        call(QStringLiteral("Page.navigate"), {{"url", server->url(QStringLiteral("/login"))}}, session);
        for (;;) {
            const QJsonObject state =
                call(QStringLiteral("Runtime.evaluate"), {{"expression", "document.readyState"}}, session);
            if (state.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toString() ==
                QLatin1String("complete"))
                break;
        }
        const QString document =
            call(QStringLiteral("Runtime.evaluate"), {{"expression", "document"}}, session)
                .value(QStringLiteral("result"))
                .toObject()
                .value(QStringLiteral("objectId"))
                .toString();
        return {session, document};
    }

    void fillAndSubmit(const QString& session, const QString& document) {
        call(QStringLiteral("Runtime.callFunctionOn"),
             {{"objectId", document},
              {"functionDeclaration", "function(u, p) { const f = this.forms[0]; f.user.value = u; "
                                      "f.pass.value = p; HTMLFormElement.prototype.submit.call(f); }"},
              {"arguments", QJsonArray{QJsonObject{{"value", User}}, QJsonObject{{"value", Password}}}}},
             session);
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int next_ = 1;
    QByteArray buffer_;
};

// ---- The benchmarks

void OursFillAndSubmit(benchmark::State& state) {
    QString ignored;
    platform::Browser::instance().newWindow(&ignored); // running before the clock starts
    for (auto _ : state) {
        const auto window = ourNewWindow();
        ourCompletePage(*window);
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        ourFillAndSubmit(*window);
        waitForPost(before);
        state.SetIterationTime(ms(clock) / 1000);
        phases["ours: page complete -> POST"].push_back(ms(clock));
    }
}

void MinimalFillAndSubmit(benchmark::State& state) {
    MinimalClient client;
    for (auto _ : state) {
        const auto [session, document] = client.openPage();
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        client.fillAndSubmit(session, document);
        waitForPost(before);
        state.SetIterationTime(ms(clock) / 1000);
        phases["minimal: page complete -> POST"].push_back(ms(clock));
    }
}

void OursColdStart(benchmark::State& state) {
    for (auto _ : state) {
        platform::Browser::instance().quit();
        waitForExit();
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        const auto window = ourNewWindow();
        const double started = ms(clock);
        ourCompletePage(*window);
        const double complete = ms(clock);
        ourFillAndSubmit(*window);
        waitForPost(before);
        const double total = ms(clock);
        state.SetIterationTime(total / 1000);
        phases["ours cold: browser start, new window"].push_back(started);
        phases["ours cold: navigate, complete"].push_back(complete - started);
        phases["ours cold: fill, submit -> POST"].push_back(total - complete);
        phases["ours cold: launch -> POST"].push_back(total);
    }
}

void MinimalColdStart(benchmark::State& state) {
    for (auto _ : state) {
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        MinimalClient client;
        client.call(QStringLiteral("Browser.getVersion"), {});
        const double started = ms(clock);
        const auto [session, document] = client.openPage();
        const double complete = ms(clock);
        client.fillAndSubmit(session, document);
        waitForPost(before);
        const double total = ms(clock);
        state.SetIterationTime(total / 1000);
        phases["minimal cold: browser start"].push_back(started);
        phases["minimal cold: new window, navigate, complete"].push_back(complete - started);
        phases["minimal cold: fill, submit -> POST"].push_back(total - complete);
        phases["minimal cold: launch -> POST"].push_back(total);
    }
}

BENCHMARK(OursFillAndSubmit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(MinimalFillAndSubmit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(OursColdStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(MinimalColdStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? std::nan("") : v[v.size() / 2];
}

void printRatio(const char* what, const std::string& ours, const std::string& minimal, double target) {
    const double ratio = median(phases[ours]) / median(phases[minimal]);
    std::printf("%s: ours %.1f ms, minimal client %.1f ms, ours/minimal %.2f (target <= %.1f) %s\n", what,
                median(phases[ours]), median(phases[minimal]), ratio, target,
                verdict::judge(ratio <= target));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
        // make bench installs it with the program's packages.
        std::printf("bench_login: chromium is not installed (scripts/install-deps.sh bench)\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("PELMORA_BROWSER_ARGS"))
        qputenv("PELMORA_BROWSER_ARGS", "--headless=new --disable-gpu --disable-background-networking "
                                        "--disable-component-update --disable-sync --disable-quic");
    QTemporaryDir dir;
    home = &dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("PELMORA_BROWSER", "chromium"); // both clients drive the same browser
    LocalHttpServer httpServer;
    httpServer.page("/login", Page);
    server = &httpServer;
    benchmark::Initialize(&argc, argv);
    try {
        Figures reporter(Figures::Clock::Real);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_login: %s\n", e.what());
        return 1;
    }
    platform::Browser::instance().quit();
    std::printf("\nmedians by phase:\n");
    for (const auto& [name, values] : phases)
        std::printf("  %-48s %8.1f ms\n", name.c_str(), median(values));
    std::printf("  %-48s %8s\n", "ours: wait for the first tick of Timer1",
                "<= 1000 ms (the program's pacing)");
    printRatio("fill and submit", "ours: page complete -> POST", "minimal: page complete -> POST",
               FillTarget);
    printRatio("cold start", "ours cold: launch -> POST", "minimal cold: launch -> POST", ColdTarget);
    return verdict::exitCode();
}
