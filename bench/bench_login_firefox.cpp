// Go with Firefox beside a minimal WebDriver BiDi client of this file's own, on the same page served
// from 127.0.0.1 by the same headless Firefox: Go in the records window -> the server has the POST,
// with the browser running and from a cold start, beside the minimal client's new window -> POST and
// launch -> POST. Prints each phase and the ratios, and exits non-zero on a miss.
#include "Figures.h"
#include "RawSqlite.h"
#include "app/Module1.h"
#include "data/Template.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "support/LocalHttpServer.h"
#include "windows/common/Forms.h"
#include "windows/records/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

// Times a login from its trigger until the local HTTP server records the form's POST to /session,
// once through the program's records window and once through a hand-written WebDriver BiDi client
// that drives its own Firefox. main prepares a headless environment, a temporary home, the served
// login page and a keyed database holding one auto-submit account, then runs two paired
// benchmarks. Each timed run appends its milliseconds to the shared phases map under a fixed name,
// and main later prints each phase's median and compares the ours/minimal medians against
// GoTarget. The globals server, home and firefox must be set by main before any benchmark or
// MinimalClient is built. environ is passed to posix_spawn, so the spawned Firefox inherits the
// variables main sets.
extern char** environ;

namespace {

using rawsqlite::check;

// Upper bound on the median ratio ours/minimal that printRatio accepts; for example, 120 ms
// against 100 ms gives 1.20 and fails, while 105 ms against 100 ms gives 1.05 and passes.
constexpr double GoTarget = 1.1;
// Served at /login. The form posts fields named user and pass to /session, which is the path
// waitForPost looks for, and fillAndSubmit reads forms[0] by these field names.
const QByteArray Page = R"(<html><body><form action="/session" method="post"><input type="text" name="user">
    <input type="password" name="pass"><input type="submit" value="Log in"></form></body></html>)";
const QString User = QStringLiteral("bench-user");
// Contains a space and both kinds of quote; it reaches the page through SQL parameter binding in
// accountFolder and through JSON string arguments in fillAndSubmit.
const QString Password = QStringLiteral("bench pass '\"");
// Key for the keyed database written by accountFolder, handed to the program through
// Module1::DbPassword.
const QString DbKey = QStringLiteral("Bench key 2010");

// Set by main to objects on its stack; null until then and valid for the whole benchmark run.
LocalHttpServer* server = nullptr;
QTemporaryDir* home = nullptr;
QString firefox;
// std::map keeps the phase names sorted, so main prints the medians in alphabetical order of name.
std::map<std::string, std::vector<double>> phases; // milliseconds per run

// Elapsed time in fractional milliseconds, taken from the nanosecond count.
double ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Waits until the server has a POST to /session after the first `before` requests; the program's
// events run meanwhile when `events` is set.
void waitForPost(qsizetype before, bool events = false) {
    QElapsedTimer clock;
    clock.start();
    // Only entries at index before or later are checked, so a POST left by an earlier run is not
    // counted again.
    const auto arrived = [&] {
        const QList<LocalHttpServer::Request> all = server->posts();
        for (qsizetype i = before; i < all.size(); ++i)
            if (all[i].path == "/session")
                return true;
        return false;
    };
    // Polls until a match or 30 s have passed. With events set, the Qt event loop runs for up to 1
    // ms per turn so the program's own queued work can proceed; otherwise the thread just sleeps
    // 200 µs.
    while (!arrived()) {
        if (clock.elapsed() > 30000)
            throw std::runtime_error("the server got no POST");
        if (events)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        else
            QThread::usleep(200);
    }
}

// True while any process runs with folder on its command line.
bool runsOn(const QString& folder) {
    const QByteArray needle = folder.toLocal8Bit();
    // Every /proc entry is tried; non-numeric names are rejected by the isDigit test before any
    // open, and a process that ends mid-scan simply fails to open.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // cmdline holds the arguments separated by NUL bytes; the search runs over the whole raw
        // buffer, so the folder may match inside any argument.
        if (pid.front().isDigit() && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            return true;
    }
    return false;
}

// Waits up to 15 s for no process to name the profile, then a fixed 100 ms more, also after a
// timeout; remaining processes raise no error.
void waitForExit(const QString& profile) {
    QElapsedTimer clock;
    clock.start();
    while (runsOn(profile) && clock.elapsed() < 15000)
        QThread::msleep(20);
    QThread::msleep(100);
}

// ---- The minimal client: Firefox on a port of its choosing, one WebSocket, session.new, then
// browsingContext and script commands

class MinimalClient {
public:
    // Starts a fresh Firefox on a new profile under home and blocks until a BiDi session exists;
    // needs home and firefox to be set, and throws on any failure along the way.
    MinimalClient() {
        profile_ = home->path() + QStringLiteral("/minimal-firefox");
        QDir().mkpath(profile_);
        // The same quiet start as ours: no first-run or welcome pages.
        QFile prefs(profile_ + QStringLiteral("/user.js"));
        if (!prefs.open(QIODevice::WriteOnly))
            throw std::runtime_error("user.js");
        prefs.write("user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"browser.startup.page\", 0);\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n");
        prefs.close();
        const QByteArray log = QFile::encodeName(profile_ + QStringLiteral("/out.log"));
        // --remote-debugging-port=0 lets Firefox choose a free port, which it writes to its output
        // and the loop below reads back; --no-remote and --new-instance keep it from joining
        // another running Firefox.
        std::vector<std::string> args{firefox.toStdString(), "--remote-debugging-port=0",
                                      "--profile",           profile_.toStdString(),
                                      "--no-remote",         "--new-instance"};
        // argv points into the strings held by args, so args must outlive the spawn call.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout goes to a truncated out.log and stderr is duplicated onto it, so the
        // port line lands in that file whichever stream carries it.
        posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            throw std::runtime_error("cannot start firefox");
        static const QRegularExpression said(QStringLiteral("listening on ws://127\\.0\\.0\\.1:(\\d+)"));
        int port = 0;
        QElapsedTimer clock;
        clock.start();
        while (port == 0) {
            QFile out(QFile::decodeName(log));
            if (out.open(QIODevice::ReadOnly)) {
                const QRegularExpressionMatch m = said.match(QString::fromLocal8Bit(out.readAll()));
                if (m.hasMatch())
                    port = m.captured(1).toInt();
            }
            if (port == 0 && clock.elapsed() > 30000)
                throw std::runtime_error("firefox did not say its port");
            if (port == 0)
                QThread::msleep(5);
        }
        connectTo(port);
        // session.new comes first because the browsingContext and script commands sent later
        // require an open session.
        call("session.new", {{"capabilities", QJsonObject{}}});
    }
    // Asks the browser to close and ignores any error, then closes the socket, reaps the child and
    // waits for the profile's processes to end.
    ~MinimalClient() {
        try {
            call("browser.close", {});
        } catch (const std::exception&) {
        }
        ::close(fd_);
        ::waitpid(pid_, nullptr, 0);
        waitForExit(profile_);
    }

    // Sends one command with a fresh id and reads messages until the one carrying that id arrives.
    // Events carry no id, so toInt gives 0, which no command uses because next_ starts at 1.
    // Returns the result object, or throws with the method name and the error message.
    QJsonObject call(const char* method, const QJsonObject& params) {
        const int id = next_++;
        const QJsonObject message{{"id", id}, {"method", QString::fromLatin1(method)}, {"params", params}};
        sendText(QJsonDocument(message).toJson(QJsonDocument::Compact));
        for (;;) {
            const QJsonObject answer = QJsonDocument::fromJson(readMessage()).object();
            if (answer.value(QStringLiteral("id")).toInt() != id)
                continue; // events and others' answers
            if (answer.value(QStringLiteral("type")).toString() == QLatin1String("error"))
                throw std::runtime_error(QString(QString::fromLatin1(method) + QStringLiteral(": ") +
                                                 answer.value(QStringLiteral("message")).toString())
                                             .toStdString());
            return answer.value(QStringLiteral("result")).toObject();
        }
    }

    // A window on the login page, complete; returns its realm and the document's handle.
    QPair<QString, QString> openPage(bool newWindow) {
        // With newWindow a new top-level window is created; otherwise the first context in the
        // tree, the window the browser opened at start, is reused. Navigation waits for
        // "complete", so the form exists before the evaluation that follows.
        QString context;
        if (newWindow)
            context = call("browsingContext.create", {{"type", "window"}})
                          .value(QStringLiteral("context"))
                          .toString();
        else
            context = call("browsingContext.getTree", {{"maxDepth", 0}})
                          .value(QStringLiteral("contexts"))
                          .toArray()
                          .first()
                          .toObject()
                          .value(QStringLiteral("context"))
                          .toString();
        call("browsingContext.navigate",
             {{"context", context}, {"url", server->url(QStringLiteral("/login"))}, {"wait", "complete"}});
        // resultOwnership root makes the browser keep the document object alive and return a
        // handle, which fillAndSubmit passes as this; the realm names the script environment that
        // handle belongs to.
        const QJsonObject evaluated = call("script.evaluate", {{"expression", "document"},
                                                               {"target", QJsonObject{{"context", context}}},
                                                               {"awaitPromise", false},
                                                               {"resultOwnership", "root"}});
        return {
            evaluated.value(QStringLiteral("realm")).toString(),
            evaluated.value(QStringLiteral("result")).toObject().value(QStringLiteral("handle")).toString()};
    }

    // User and password travel as string arguments, never spliced into the function source. submit
    // is called through HTMLFormElement.prototype, so a form property named submit could not
    // shadow it. awaitPromise is false, and the POST itself is awaited separately by the caller
    // through waitForPost.
    void fillAndSubmit(const QString& realm, const QString& document) {
        call("script.callFunction",
             {{"functionDeclaration", "function(u, p) { const f = this.forms[0]; f.user.value = u; "
                                      "f.pass.value = p; HTMLFormElement.prototype.submit.call(f); }"},
              {"this", QJsonObject{{"handle", document}}},
              {"arguments", QJsonArray{QJsonObject{{"type", "string"}, {"value", User}},
                                       QJsonObject{{"type", "string"}, {"value", Password}}}},
              {"target", QJsonObject{{"realm", realm}}},
              {"awaitPromise", false}});
    }

private:
    void connectTo(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("connect");
        // TCP_NODELAY sends each small frame at once rather than holding it back under Nagle's
        // algorithm, which would add delay to the timed round trips.
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A minimal upgrade request; only the 101 status of the answer is checked, not its
        // Sec-WebSocket-Accept header.
        const QByteArray request =
            "GET /session HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        writeAll(request);
        while (buffer_.indexOf("\r\n\r\n") < 0)
            readMore();
        if (!buffer_.startsWith("HTTP/1.1 101"))
            throw std::runtime_error("no WebSocket");
        // Bytes after the end of the response headers stay in buffer_ as the start of the first
        // frame.
        buffer_.remove(0, buffer_.indexOf("\r\n\r\n") + 4);
    }
    void writeAll(const QByteArray& bytes) {
        // A single send: a short write counts as a failure rather than being continued, and
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        if (::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
            throw std::runtime_error("send");
    }
    void readMore() {
        pollfd p{fd_, POLLIN, 0};
        // Waits up to 60 s for data; a timeout or poll error throws, and a read returning 0 means
        // the browser closed the connection.
        if (::poll(&p, 1, 60000) <= 0)
            throw std::runtime_error("no answer");
        char chunk[65536];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n <= 0)
            throw std::runtime_error("browser gone");
        buffer_.append(chunk, n);
    }
    // One text frame, masked with a fixed key (a client must mask; the key's value does not matter here).
    void sendText(const QByteArray& payload) {
        // 0x81 is FIN plus the text opcode. The length takes one of three encodings, always with
        // the mask bit set; for example, 300 bytes gives 0xFE followed by 0x01 0x2C.
        QByteArray frame("\x81", 1);
        const qsizetype size = payload.size();
        if (size < 126) {
            frame += char(0x80 | size);
        } else if (size <= 0xFFFF) {
            frame += char(0x80 | 126);
            frame += char(size >> 8);
            frame += char(size & 0xFF);
        } else {
            frame += char(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += char((quint64(size) >> shift) & 0xFF);
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(mask, 4);
        // Each payload byte is XORed with the mask byte at its index modulo 4.
        for (qsizetype i = 0; i < size; ++i)
            frame += char(payload[i] ^ mask[i % 4]);
        writeAll(frame);
    }
    // The next whole message (the server's frames are unmasked; pings are not expected here).
    QByteArray readMessage() {
        // Frames are parsed directly from buffer_, reading more until each header and payload is
        // whole. Payloads are appended until a frame has FIN set, and opcodes are not examined.
        // For example, the header bytes 0x81 0x7E 0x01 0x2C give size 300 starting at offset 4.
        QByteArray message;
        for (;;) {
            while (buffer_.size() < 2)
                readMore();
            const bool fin = quint8(buffer_[0]) & 0x80;
            quint64 size = quint8(buffer_[1]) & 0x7F;
            qsizetype at = 2;
            if (size == 126) {
                while (buffer_.size() < 4)
                    readMore();
                size = (quint64(quint8(buffer_[2])) << 8) | quint8(buffer_[3]);
                at = 4;
            } else if (size == 127) {
                while (buffer_.size() < 10)
                    readMore();
                size = 0;
                for (int i = 0; i < 8; ++i)
                    size = (size << 8) | quint8(buffer_[2 + i]);
                at = 10;
            }
            while (quint64(buffer_.size() - at) < size)
                readMore();
            message += buffer_.mid(at, qsizetype(size));
            // Consumed bytes are removed, so buffer_ always begins at the next frame header.
            buffer_.remove(0, at + qsizetype(size));
            if (fin)
                return message;
        }
    }

    // profile_ is also what waitForExit searches for; next_ hands out command ids starting at 1;
    // buffer_ holds received bytes not yet parsed.
    QString profile_;
    pid_t pid_ = -1;
    int fd_ = -1;
    int next_ = 1;
    QByteArray buffer_;
};

// ---- Go in the records window

// A program folder whose database holds one account on the login page, with auto submit on.
void accountFolder() {
    // Writes a fresh database from the template, empties Notes and inserts one row: the served
    // login page as the link, the same user and password fillAndSubmit uses, and pSubmit set to 1.
    const QString folder = home->filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Pelmora.mdb");
    data::Template::write(path, DbKey);
    sqlite3* db = rawsqlite::openKeyed(path, DbKey);
    check(sqlite3_exec(db, "DELETE FROM Notes", nullptr, nullptr, nullptr), db, "delete");
    sqlite3_stmt* st = nullptr;
    const char* insert = "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, pSubmit) VALUES "
                         "('Site', 'Accounts', ?, ?, ?, 1)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    const QByteArray link = server->url(QStringLiteral("/login")).toUtf8();
    const QByteArray user = User.toUtf8();
    const QByteArray pwd = Password.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy each text, so the local QByteArrays need not outlive the
    // statement.
    sqlite3_bind_text(st, 1, link.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, user.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, pwd.constData(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(st), db, "insert");
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    // These must be set before go shows Form1, so the program finds this folder and can open the
    // database with this key.
    Module1::AppPath = folder;
    Module1::DbPassword = DbKey;
}

// Go -> the server has the POST; the records window goes once its work is done.
double go() {
    // Throws if the records window fails to load; the account is then chosen by its description,
    // and its auto-submit box must be ticked.
    Form1* form = Form1::showAtRightEdge();
    if (!form)
        throw std::runtime_error("the records window did not load");
    form->selectDescription(form->ComboDescription->findText(QStringLiteral("Site")));
    if (!form->CheckSubmit->isChecked())
        throw std::runtime_error("the account is not set to auto submit");
    // Pending events are run before the clock starts, so work queued by the selection is left out
    // of the timing.
    QCoreApplication::processEvents();
    // The count taken here is passed to waitForPost, so requests from earlier runs are ignored.
    const qsizetype before = server->posts().size();
    QElapsedTimer clock;
    clock.start();
    form->ImageLogin_Click();
    waitForPost(before, true);
    const double total = ms(clock);
    // After the POST, events keep running until the records window has unloaded. This lies outside
    // the timed span, and the next run starts with no window open.
    while (forms::isLoaded<Form1>())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return total;
}

QString ourProfile() {
    // The profile folder of the program's browser, derived from the application directory;
    // endOurBrowser waits on it.
    return platform::Browser::firefoxProfileFolder(QCoreApplication::applicationDirPath());
}

// Quits the program's browser and waits until nothing runs on its profile, so the next go has to
// launch Firefox cold.
void endOurBrowser() {
    platform::Browser::instance().quit();
    waitForExit(ourProfile());
}

// ---- The benchmarks

// Ours and the minimal client with their browsers running, in pairs, each first every other time: a
// change of the machine's load during the run falls on both alike.
void WarmPairs(benchmark::State& state) {
    // Both browsers are started, and the minimal client loads the page once, before the loop, so
    // every timed run finds its browser already up.
    QString ignored;
    platform::Browser::instance().newWindow(&ignored); // running before the clock starts
    MinimalClient client;
    client.openPage(false);
    const auto minimal = [&] {
        const qsizetype before = server->posts().size();
        QElapsedTimer clock;
        clock.start();
        const auto [realm, document] = client.openPage(true);
        client.fillAndSubmit(realm, document);
        waitForPost(before);
        phases["minimal warm: new window -> POST"].push_back(ms(clock));
        return ms(clock);
    };
    const auto ours = [&] {
        const double total = go();
        phases["ours warm: Go -> POST"].push_back(total);
        return total;
    };
    // Run order alternates, so with 12 iterations each side goes first 6 times; the iteration's
    // manual time is the sum of both runs, converted to seconds.
    bool oursFirst = true;
    for (auto _ : state) {
        const double total = oursFirst ? ours() + minimal() : minimal() + ours();
        oursFirst = !oursFirst;
        state.SetIterationTime(total / 1000);
    }
}

// Our browser is quit first, so Go must launch Firefox; the previous MinimalClient's browser was
// already closed by its destructor.
double oursGoCold() {
    endOurBrowser();
    const double total = go();
    phases["ours cold: Go -> POST"].push_back(total);
    return total;
}

// Our browser is ended so the minimal Firefox starts alone. The clock spans spawning, port
// discovery, the handshake and session.new, then navigation, then fill and submit, and the three
// parts add up to the launch total. The client's browser closes when it leaves scope, after the
// timing.
double minimalColdStart() {
    endOurBrowser();
    const qsizetype before = server->posts().size();
    QElapsedTimer clock;
    clock.start();
    MinimalClient client;
    const double started = ms(clock);
    // The window the browser opened at its start, as ours takes it.
    const auto [realm, document] = client.openPage(false);
    const double complete = ms(clock);
    client.fillAndSubmit(realm, document);
    waitForPost(before);
    const double total = ms(clock);
    phases["minimal cold: browser start and session"].push_back(started);
    phases["minimal cold: navigate, complete"].push_back(complete - started);
    phases["minimal cold: fill, submit -> POST"].push_back(total - complete);
    phases["minimal cold: launch -> POST"].push_back(total);
    return total;
}

// Ours and the minimal client from a cold start in pairs, each first every other time: a change of
// the machine's load during the run falls on both alike.
void ColdStartPairs(benchmark::State& state) {
    // With 8 iterations each side goes first 4 times, and every iteration launches two browsers.
    bool oursFirst = true;
    for (auto _ : state) {
        const double total =
            oursFirst ? oursGoCold() + minimalColdStart() : minimalColdStart() + oursGoCold();
        oursFirst = !oursFirst;
        state.SetIterationTime(total / 1000);
    }
}

// UseManualTime makes the library report the SetIterationTime values instead of its own timing,
// and the fixed iteration counts keep the number of pairs the same on every run.
BENCHMARK(WarmPairs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(ColdStartPairs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// Upper median: for 12 values it takes index 6 of the sorted copy. An empty vector gives NaN, and
// since NaN <= target is false, such a ratio is judged a miss.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? std::nan("") : v[v.size() / 2];
}

void printRatio(const char* what, const std::string& ours, const std::string& minimal, double target) {
    // phases[...] inserts an empty entry for an unknown name, which median turns into NaN rather
    // than an error.
    const double ratio = median(phases[ours]) / median(phases[minimal]);
    std::printf("%s: ours %.1f ms, minimal client %.1f ms, ours/minimal %.2f (target <= %.1f) %s\n", what,
                median(phases[ours]), median(phases[minimal]), ratio, target,
                verdict::judge(ratio <= target));
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, so Qt windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (firefox.isEmpty()) {
        // make bench installs it with the program's packages.
        std::printf("bench_login_firefox: firefox-esr is not installed (scripts/install-deps.sh bench)\n");
        return 1;
    }
    // Set before any Firefox starts; the minimal client's Firefox inherits it through environ.
    qputenv("MOZ_HEADLESS", "1");
    QTemporaryDir dir;
    home = &dir;
    // Points the XDG data location into the temporary folder, which is removed when dir goes out
    // of scope at the end of main.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("PELMORA_BROWSER", firefox.toUtf8()); // both clients drive the same browser
    LocalHttpServer httpServer;
    httpServer.page("/login", Page);
    server = &httpServer;
    // Lets the benchmark library take its own command-line flags before the run.
    benchmark::Initialize(&argc, argv);
    // An exception from setup or from any benchmark ends the program with code 1, before any
    // medians are printed.
    try {
        accountFolder();
        Figures reporter(Figures::Clock::Real);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_login_firefox: %s\n", e.what());
        return 1;
    }
    // Remaining forms are dropped and our browser quit before the report is printed.
    forms::dropAll();
    endOurBrowser();
    std::printf("\nmedians by phase:\n");
    for (const auto& [name, values] : phases)
        std::printf("  %-56s %8.1f ms\n", name.c_str(), median(values));
    printRatio("Go with Firefox, browser running", "ours warm: Go -> POST",
               "minimal warm: new window -> POST", GoTarget);
    printRatio("Go with Firefox, cold start", "ours cold: Go -> POST", "minimal cold: launch -> POST",
               GoTarget);
    // The exit status comes from verdict after both ratios have been judged.
    return verdict::exitCode();
}
