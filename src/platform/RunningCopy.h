// One running copy of the program per program folder. The first start holds a lock file and listens
// on a local socket, both named after the folder in the user's runtime folder; a later start finds
// them, asks the running copy to show itself and ends.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace platform {

class RunningCopy : public QObject {
    Q_OBJECT

public:
    explicit RunningCopy(const QString& programFolder, QObject* parent = nullptr);
    ~RunningCopy() override;

    // True when this start is now the running copy for its folder and listens for later starts. A
    // lock or socket left behind by a copy that has died does not count.
    [[nodiscard]] bool claim();
    // Hands the running copy a request to show itself; false when none took it.
    bool askToShow(int timeoutMs);
    // claim(), or else askToShow(); retried for a short while, so a copy that is just starting or just
    // ending is not missed. True when this start should go on as the running copy.
    [[nodiscard]] bool claimOrHandOver();

    // "PelmoraExp-" and a digest of the folder's canonical path: the same folder always gives the same
    // name, reached by any path.
    static QString nameFor(const QString& programFolder);
    QString socketPath() const;
    QString lockPath() const;

Q_SIGNALS:
    // A later start asked this copy to show itself.
    void showRequested();

private:
    void readRequest();

    QString name_;
    QString runtimeFolder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace platform
