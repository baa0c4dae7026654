// The automatic login beside a minimal DevTools-pipe client of this file's own, on the same pages
// served from 127.0.0.1 by the same headless Chromium: with the browser running, page complete -> the
// server has the POST (fill and submit) for a classic form and for a page that keeps its own state;
// Go in the records window -> POST, warm and from a cold start, beside the minimal client's launch ->
// POST; and a two-step login's first page complete -> password POST. Prints each phase and the ratios,
// and exits non-zero on a miss.
#include "Figures.h"
#include "RawSqlite.h"
#include "app/Module1.h"
#include "data/Template.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "platform/LoginForms.h"
#include "support/LocalHttpServer.h"
#include "windows/common/Forms.h"
#include "windows/records/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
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
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so the minimal client's browser inherits this process's environment,
// including what main sets.
extern char** environ;

namespace {

using rawsqlite::check;

// Ours' median over the minimal client's median must be at most this: 12 ms against 10 ms gives
// 1.20 and passes.
constexpr double FillTarget = 1.2;
// The tighter target for Go, warm and cold, against the minimal client's whole path.
constexpr double GoTarget = 1.1;
// A classic form that posts to /session, the path go waits for.
const QByteArray Page = R"(<html><body><form action="/session" method="post"><input type="text" name="user">
    <input type="password" name="pass"><input type="submit" value="Log in"></form></body></html>)";
// A page that reads its boxes' values only from their input events and sends them from a script.
const QByteArray ScriptPage = R"(<html><body><form id="f"><input type="text" name="user">
    <input type="password" name="pass"><button type="submit" id="go" disabled>Sign in</button></form><script>
    const state = {user: '', pass: ''};
    const f = document.getElementById('f');
    for (const n of ['user', 'pass'])
        f.querySelector('[name=' + n + ']').addEventListener('input', e => {
            state[n] = e.target.value;
            document.getElementById('go').disabled = !(state.user && state.pass);
        });
    f.addEventListener('submit', e => { e.preventDefault(); fetch('/api/session', {method: 'POST', body: new URLSearchParams(state)}); });
    </script></body></html>)";
// Served at /id-first and posts to /id-step, where main serves PasswordPage, which posts to
// /pw-step.
const QByteArray IdentifierPage = R"(<html><body><form action="/id-step" method="post">
    <input type="text" name="identifier" autocomplete="username"><button type="submit">Next</button></form></body></html>)";
const QByteArray PasswordPage = R"(<html><body><form action="/pw-step" method="post">
    <input type="password" name="password" autocomplete="current-password"><button type="submit">Sign in</button>
    </form></body></html>)";
// The password holds both quote characters, so both clients must carry them through JavaScript
// intact.
const QString User = QStringLiteral("bench-user");
const QString Password = QStringLiteral("bench pass '\"");
const QString DbKey = QStringLiteral("Bench key 2010");

// Both point at main's locals and are set before any benchmark runs.
LocalHttpServer* server = nullptr;
QTemporaryDir* home = nullptr;
// Each bench appends its runs under a label; main prints medians by label, and printRatio finds
// its phases by these exact labels.
std::map<std::string, std::vector<double>> phases; // milliseconds per run

// Elapsed time in milliseconds with sub-millisecond resolution.
double ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Waits until the server has a POST to path after the first `before` requests; the program's events
// run meanwhile when `events` is set.
void waitForPost(qsizetype before, const QByteArray& path = {}, bool events = false) {
    QElapsedTimer clock;
    clock.start();
    // Only requests after index before count, so POSTs from earlier runs cannot end the wait; an
    // empty path accepts any POST.
    const auto arrived = [&] {
        const QList<LocalHttpServer::Request> all = server->posts();
        for (qsizetype i = before; i < all.size(); ++i)
            if (path.isEmpty() || all[i].path == path)
                return true;
        return false;
    };
    // Throws after 20 s; main's try catches it and ends the whole run with exit code 1.
    while (!arrived()) {
        if (clock.elapsed() > 20000)
            throw std::runtime_error("the server got no POST " + path.toStdString());
        // Go needs the program's event loop running to fill and submit; the other callers only
        // sleep 200 microseconds between looks.
        if (events)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        else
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
    // Waits up to 10 s for the lock link to go, then 100 ms more.
    while (QFileInfo(lock).isSymLink() && clock.elapsed() < 10000)
        QThread::msleep(20);
    QThread::msleep(100);
}

// ---- Ours: the browser seam and the login forms, as Go and its timer use them

std::shared_ptr<platform::BrowserWindow> ourNewWindow() {
    QString error;
    // May start the browser when none is running, which is why the benches call it once before
    // their loops.
    std::shared_ptr<platform::BrowserWindow> window = platform::Browser::instance().newWindow(&error);
    if (!window)
        fail(QStringLiteral("window"), error);
    return window;
}

// Navigates the window to a page and keeps its document once complete.
void ourCompletePage(platform::BrowserWindow& window, const QString& path) {
    QString error;
    // Navigation and showing both report through error; either failure throws.
    if (!window.navigate(server->url(path), &error) || !window.show(&error))
        fail(QStringLiteral("navigate"), error);
    // Lets events run, waiting up to 5 ms at a time, while the window is loading.
    while (window.busy(&error))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // The document is kept only after loading ends; an error left over from the busy loop also
    // fails.
    if (!error.isEmpty() || !window.keepDocument(&error))
        fail(QStringLiteral("document"), error);
    // Polls without running events until the document is complete, failing as soon as a poll
    // reports an error.
    while (window.readyState(&error) != QLatin1String("complete"))
        if (!error.isEmpty())
            fail(QStringLiteral("ready state"), error);
}

// What the fill of Timer1 does once the document is complete: look, fill and send in one go (again
// while the page keeps its button disabled).
void ourFillAndSubmit(platform::BrowserWindow& window,
                      platform::loginforms::Want want = platform::loginforms::Want::Login) {
    using namespace platform::loginforms;
    QString error;
    Found found;
    Sent sent = Sent::NotSent;
    // Fails when fill reports failure, finds no login form, or gives any refusal reason; the
    // refusal text is added to the message.
    if (!fill(window, want, {User, Password, {}}, originOf(QUrl(server->url(QString()))), true, &found, &sent,
              &error) ||
        found.kind == Kind::None || !found.refused.isEmpty())
        fail(QStringLiteral("fill"), error + found.refused);
    // The script page enables its button only after both input events, so submit is retried while
    // it reports the button disabled.
    while (sent == Sent::Disabled)
        if (!submit(window, want, &sent, &error))
            fail(QStringLiteral("submit"), error);
}

// ---- The minimal client: launch, navigate, fill by Runtime.callFunctionOn, submit

class MinimalClient {
public:
    MinimalClient() {
        int pair[2];
        // Close-on-exec keeps both ends out of the child; dup2 below gives the child its end as
        // descriptors 3 and 4 without that flag.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            throw std::runtime_error("socketpair");
        fd_ = pair[0];
        const std::string profile = QString(home->path() + QStringLiteral("/minimal")).toStdString();
        std::vector<std::string> args{
            QStandardPaths::findExecutable(QStringLiteral("chromium")).toStdString(),
            "--remote-debugging-pipe", "--user-data-dir=" + profile, "--no-first-run", "--no-startup-window"};
        // Chromium does not start as root with its sandbox on.
        if (::geteuid() == 0)
            args.push_back("--no-sandbox");
        // The same extra arguments the program's browser gets, so both run alike.
        for (const QString& a : QProcess::splitCommand(qEnvironmentVariable("PELMORA_BROWSER_ARGS")))
            args.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The browser's output and errors are discarded so they do not mix with the bench tables.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // With --remote-debugging-pipe the browser reads commands on 3 and writes answers on 4;
        // both are the same socket here.
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 4);
        const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        if (rc != 0)
            throw std::runtime_error("cannot start chromium");
    }
    ~MinimalClient() {
        // Asks the browser to close, then reaps it so no zombie is left.
        call(QStringLiteral("Browser.close"), {});
        ::close(fd_);
        ::waitpid(pid_, nullptr, 0);
    }

    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session = {}) {
        // Ids increase from 1, so each answer is matched to its call.
        const int id = next_++;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            message.insert(QStringLiteral("sessionId"), session);
        // Each message is compact JSON ended by a NUL byte, as the pipe protocol frames them.
        const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        if (::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
            throw std::runtime_error("send");
        for (;;) {
            qsizetype end;
            // Answers with another id and events are read and dropped until this call's answer
            // arrives.
            while ((end = buffer_.indexOf('\0')) >= 0) {
                const QJsonObject answer = QJsonDocument::fromJson(buffer_.left(end)).object();
                buffer_.remove(0, end + 1);
                if (answer.value(QStringLiteral("id")).toInt() == id)
                    return answer.value(QStringLiteral("result")).toObject();
            }
            pollfd p{fd_, POLLIN, 0};
            // No answer in 30 s ends the run with an exception.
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
    QPair<QString, QString> openPage(const QString& path = QStringLiteral("/login")) {
        // A new window and a flat session on it; later calls carry the session id to reach that
        // page.
        const QString target =
            call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}, {"newWindow", true}})
                .value(QStringLiteral("targetId"))
                .toString();
        const QString session =
            call(QStringLiteral("Target.attachToTarget"), {{"targetId", target}, {"flatten", true}})
                .value(QStringLiteral("sessionId"))
                .toString();
        call(QStringLiteral("Page.navigate"), {{"url", server->url(path)}}, session);
        // Polls readyState until the page is complete.
        for (;;) {
            const QJsonObject state =
                call(QStringLiteral("Runtime.evaluate"), {{"expression", "document.readyState"}}, session);
            if (state.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toString() ==
                QLatin1String("complete"))
                break;
        }
        // The document's remote object, passed as this to the fill functions.
        const QString document =
            call(QStringLiteral("Runtime.evaluate"), {{"expression", "document"}}, session)
                .value(QStringLiteral("result"))
                .toObject()
                .value(QStringLiteral("objectId"))
                .toString();
        return {session, document};
    }

    void fillAndSubmit(const QString& session, const QString& document) {
        // The prototype's submit posts the form even when a control named submit would hide the
        // form's own submit method.
        call(QStringLiteral("Runtime.callFunctionOn"),
             {{"objectId", document},
              {"functionDeclaration", "function(u, p) { const f = this.forms[0]; f.user.value = u; "
                                      "f.pass.value = p; HTMLFormElement.prototype.submit.call(f); }"},
              {"arguments", QJsonArray{QJsonObject{{"value", User}}, QJsonObject{{"value", Password}}}}},
             session);
    }
    // The same for a page that keeps its own state: values through the setter and input events, then
    // a click on its button.
    void fillWithEventsAndClick(const QString& session, const QString& document) {
        // The prototype's value setter and bubbling input events let the page's own listeners
        // record the values, so its button enables before the click.
        call(QStringLiteral("Runtime.callFunctionOn"),
             {{"objectId", document},
              {"functionDeclaration",
               "function(u, p) { const f = this.forms[0];"
               " const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
               " for (const [n, v] of [['user', u], ['pass', p]]) { const e = f.querySelector('[name=' + n + "
               "']');"
               " set.call(e, v); e.dispatchEvent(new InputEvent('input', {bubbles: true})); }"
               " f.querySelector('button').click(); }"},
              {"arguments", QJsonArray{QJsonObject{{"value", User}}, QJsonObject{{"value", Password}}}}},
             session);
    }

private:
    // The browser's process id, waited on in the destructor.
    pid_t pid_ = -1;
    // The parent's end of the socket pair, used for both sending and reading.
    int fd_ = -1;
    // Id for the next call.
    int next_ = 1;
    // Bytes read but not yet split at a NUL; keeps partial messages across reads.
    QByteArray buffer_;
};

// ---- Go in the records window

// A program folder whose database holds one account on the login page, with auto submit on.
void accountFolder() {
    // Made once in main, before the benchmarks, inside the temporary home.
    const QString folder = home->filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Pelmora.mdb");
    data::Template::write(path, DbKey);
    sqlite3* db = rawsqlite::openKeyed(path, DbKey);
    check(sqlite3_exec(db, "DELETE FROM Notes", nullptr, nullptr, nullptr), db, "delete");
    sqlite3_stmt* st = nullptr;
    // pSubmit 1 turns auto submit on; recordsWindowOnTheAccount checks for it.
    const char* insert = "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, pSubmit) VALUES "
                         "('Site', 'Accounts', ?, ?, ?, 1)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    const QByteArray link = server->url(QStringLiteral("/login")).toUtf8();
    const QByteArray user = User.toUtf8();
    const QByteArray pwd = Password.toUtf8();
    sqlite3_bind_text(st, 1, link.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, user.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, pwd.constData(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(st), db, "insert");
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    // The program opens this folder's database with this key when the records window loads.
    Module1::AppPath = folder;
    Module1::DbPassword = DbKey;
}

// The records window shown on the account, as a flyout leaves it before its Go.
Form1* recordsWindowOnTheAccount() {
    Form1* form = Form1::showAtRightEdge();
    if (!form)
        throw std::runtime_error("the records window did not load");
    // Selects the one account by its description.
    form->selectDescription(form->ComboDescription->findText(QStringLiteral("Site")));
    if (!form->CheckSubmit->isChecked())
        throw std::runtime_error("the account is not set to auto submit");
    QCoreApplication::processEvents();
    return form;
}

// Go -> the server has the POST; the records window goes once its work is done.
double go() {
    Form1* form = recordsWindowOnTheAccount();
    // Counts POSTs so far, so only the one this Go causes ends the wait.
    const qsizetype before = server->posts().size();
    QElapsedTimer clock;
    clock.start();
    form->ImageLogin_Click();
    // Runs the program's events while waiting, because its timer does the fill and submit.
    waitForPost(before, "/session", true);
    // Time is taken at the POST; waiting for the window to close is not counted.
    const double total = ms(clock);
    // The next Go must find no records window loaded.
    while (forms::isLoaded<Form1>())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return total;
}

// ---- The benchmarks

void OursFillAndSubmit(benchmark::State& state) {
    // Argument 1 selects the script page, argument 0 the classic form.
    const QString path = state.range(0) ? QStringLiteral("/script-login") : QStringLiteral("/login");
    QString ignored;
    // Starts the browser untimed.
    platform::Browser::instance().newWindow(&ignored); // running before the clock starts
    for (auto _ : state) {
        const auto window = ourNewWindow();
        ourCompletePage(*window, path);
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        ourFillAndSubmit(*window);
        waitForPost(before);
        // Manual time in seconds: 12.5 ms becomes 0.0125, and only fill to POST is counted.
        state.SetIterationTime(ms(clock) / 1000);
        phases[state.range(0) ? "ours: script page complete -> POST" : "ours: page complete -> POST"]
            .push_back(ms(clock));
    }
}

void MinimalFillAndSubmit(benchmark::State& state) {
    // Launched once, before the loop, so its start is never timed here.
    MinimalClient client;
    for (auto _ : state) {
        // Opening the page is untimed; the clock starts after it.
        const auto [session, document] =
            client.openPage(state.range(0) ? QStringLiteral("/script-login") : QStringLiteral("/login"));
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        if (state.range(0))
            client.fillWithEventsAndClick(session, document);
        else
            client.fillAndSubmit(session, document);
        waitForPost(before);
        state.SetIterationTime(ms(clock) / 1000);
        phases[state.range(0) ? "minimal: script page complete -> POST" : "minimal: page complete -> POST"]
            .push_back(ms(clock));
    }
}

// Identifier page complete -> the password page's POST, the second document watched as Go watches it.
void OursTwoStep(benchmark::State& state) {
    using namespace platform::loginforms;
    QString ignored;
    platform::Browser::instance().newWindow(&ignored);
    for (auto _ : state) {
        const auto window = ourNewWindow();
        ourCompletePage(*window, QStringLiteral("/id-first"));
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        ourFillAndSubmit(*window);
        QString error;
        // After the first POST, waits for the password page, re-keeping the document once the
        // window no longer shows the kept one, until it is complete and has a password box.
        for (;;) {
            if (clock.elapsed() > 20000)
                fail(QStringLiteral("two-step"), QStringLiteral("no password step"));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            if (!window->showsKeptDocument(&error) && error.isEmpty() && !window->keepDocument(&error))
                fail(QStringLiteral("two-step"), error);
            Found found;
            if (window->readyState(&error) == QLatin1String("complete") &&
                find(*window, Want::Password, &found, &error) && found.kind != Kind::None)
                break;
        }
        ourFillAndSubmit(*window, Want::Password);
        // Only the password page's POST ends the wait.
        waitForPost(before, "/pw-step");
        state.SetIterationTime(ms(clock) / 1000);
        phases["ours: two-step, first page complete -> password POST"].push_back(ms(clock));
    }
}

void MinimalWarm(benchmark::State& state) {
    MinimalClient client;
    // A first round trip makes sure the browser answers before any timing.
    client.call(QStringLiteral("Browser.getVersion"), {});
    for (auto _ : state) {
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        // Warm means a running browser; the new window, load and fill are all timed, as with our
        // Go.
        const auto [session, document] = client.openPage();
        client.fillAndSubmit(session, document);
        waitForPost(before);
        state.SetIterationTime(ms(clock) / 1000);
        phases["minimal warm: new window -> POST"].push_back(ms(clock));
    }
}

void OursGoWarm(benchmark::State& state) {
    QString ignored;
    platform::Browser::instance().newWindow(&ignored);
    for (auto _ : state) {
        // go itself returns Go to POST, so manual time takes it directly.
        const double total = go();
        state.SetIterationTime(total / 1000);
        phases["ours warm: Go -> POST"].push_back(total);
    }
}

// Each cold start begins with no browser of ours running.
void endOurBrowser() {
    // Quits the browser and waits until its profile lock is gone.
    platform::Browser::instance().quit();
    waitForExit();
}

double oursGoCold() {
    endOurBrowser();
    const double total = go();
    phases["ours cold: Go -> POST"].push_back(total);
    return total;
}

double minimalColdStart() {
    endOurBrowser();
    const qsizetype before = server->posts().size();
    QElapsedTimer clock;
    clock.start();
    // The launch is inside the clock: a cold start counts the browser's start.
    MinimalClient client;
    client.call(QStringLiteral("Browser.getVersion"), {});
    const double started = ms(clock);
    const auto [session, document] = client.openPage();
    const double complete = ms(clock);
    client.fillAndSubmit(session, document);
    waitForPost(before);
    const double total = ms(clock);
    // The parts of a cold start are printed; only launch to POST enters the ratio.
    phases["minimal cold: browser start"].push_back(started);
    phases["minimal cold: new window, navigate, complete"].push_back(complete - started);
    phases["minimal cold: fill, submit -> POST"].push_back(total - complete);
    phases["minimal cold: launch -> POST"].push_back(total);
    return total;
}

// Ours and the minimal client from a cold start in pairs, each first every other time: a change of
// the machine's load during the run falls on both alike.
void ColdStartPairs(benchmark::State& state) {
    // Alternating order so neither always runs just after the other's browser exit.
    bool oursFirst = true;
    for (auto _ : state) {
        // The pair's sum is only the bench's own figure; the ratio comes from each side's phase
        // medians.
        const double total =
            oursFirst ? oursGoCold() + minimalColdStart() : minimalColdStart() + oursGoCold();
        oursFirst = !oursFirst;
        state.SetIterationTime(total / 1000);
    }
}

// Fixed counts, because each iteration drives a real browser and the medians come from phases.
BENCHMARK(OursFillAndSubmit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(MinimalFillAndSubmit)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(OursTwoStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(OursGoWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(MinimalWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(ColdStartPairs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Takes a copy to sort; an even count gives the upper middle (index 5 of 10); an empty list gives
// NaN.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? std::nan("") : v[v.size() / 2];
}

void printRatio(const char* what, const std::string& ours, const std::string& minimal, double target) {
    // A missing phase makes the ratio NaN, which fails the comparison and counts as a miss.
    const double ratio = median(phases[ours]) / median(phases[minimal]);
    std::printf("%s: ours %.1f ms, minimal client %.1f ms, ours/minimal %.2f (target <= %.1f) %s\n", what,
                median(phases[ours]), median(phases[minimal]), ratio, target,
                verdict::judge(ratio <= target));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Without chromium neither client can run, so the bench exits at once.
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
        // make bench installs it with the program's packages.
        std::printf("bench_login: chromium is not installed (scripts/install-deps.sh bench)\n");
        return 1;
    }
    // Headless and quiet by default; arguments already set are kept and reach both clients.
    if (qEnvironmentVariableIsEmpty("PELMORA_BROWSER_ARGS"))
        qputenv("PELMORA_BROWSER_ARGS", "--headless=new --disable-gpu --disable-background-networking "
                                        "--disable-component-update --disable-sync --disable-quic");
    QTemporaryDir dir;
    home = &dir;
    // Set before anything reads it, so data placed under XDG_DATA_HOME stays in the temporary
    // folder.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("PELMORA_BROWSER", "chromium"); // both clients drive the same browser
    LocalHttpServer httpServer;
    // Four pages: the classic form, the script page and the two steps of the two-step login.
    httpServer.page("/login", Page);
    httpServer.page("/script-login", ScriptPage);
    httpServer.page("/id-first", IdentifierPage);
    httpServer.page("/id-step", PasswordPage);
    server = &httpServer;
    benchmark::Initialize(&argc, argv);
    // Any exception from set-up or a bench ends the run here with exit code 1.
    try {
        accountFolder();
        Figures reporter(Figures::Clock::Real);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_login: %s\n", e.what());
        return 1;
    }
    // Closes the forms and the browser before printing.
    forms::dropAll();
    platform::Browser::instance().quit();
    std::printf("\nmedians by phase:\n");
    // The map is ordered by label, so the phases print alphabetically.
    for (const auto& [name, values] : phases)
        std::printf("  %-56s %8.1f ms\n", name.c_str(), median(values));
    printRatio("fill and submit, classic page", "ours: page complete -> POST",
               "minimal: page complete -> POST", FillTarget);
    printRatio("fill and submit, script-kept state", "ours: script page complete -> POST",
               "minimal: script page complete -> POST", FillTarget);
    // Warm Go is set against the minimal client's new window to POST with its browser running.
    printRatio("Go, browser running", "ours warm: Go -> POST", "minimal warm: new window -> POST", GoTarget);
    printRatio("Go, cold start", "ours cold: Go -> POST", "minimal cold: launch -> POST", GoTarget);
    return verdict::exitCode();
}
