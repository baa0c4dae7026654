// Searches this process's own writable memory (/proc/self/maps and /proc/self/mem) for byte patterns.
// The patterns and the read buffer live in a mapping of their own that the search passes over, and the
// patterns are copied there from read-only data: the search finds no copy it made itself.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

class OwnMemory {
public:
    OwnMemory() {
        void* at = ::mmap(nullptr, NeedleRoom + ChunkBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~OwnMemory() {
        if (base_)
            ::munmap(base_, NeedleRoom + ChunkBytes);
    }
    Q_DISABLE_COPY_MOVE(OwnMemory)

    bool ok() const { return base_ != nullptr; }

    // A pattern named by label (read-only text, kept by pointer). Its bytes are copied straight into
    // the excluded mapping.
    void add(const char* label, const void* bytes, size_t size, const char* form = "bytes") {
        if (!base_ || size == 0 || used_ + size > NeedleRoom)
            return;
        std::memcpy(base_ + used_, bytes, size);
        needles_.push_back({label, form, used_, size});
        used_ += size;
        longest_ = std::max(longest_, size);
    }
    // Text as UTF-16 (QString's form) and as UTF-8 (the engine's and QByteArray's form): every run of
    // half its characters, so a copy cut short is found too (a buffer grown key by key; a freed one,
    // whose first 16 bytes the allocator took for its list).
    void addText(const char* label, const char16_t* utf16, const char8_t* utf8) {
        const size_t units = std::char_traits<char16_t>::length(utf16);
        std::vector<size_t> starts; // of each character in the UTF-8 form, and its end
        const size_t bytes = std::char_traits<char8_t>::length(utf8);
        for (size_t i = 0; i < bytes; ++i) {
            if ((utf8[i] & 0xC0) != 0x80)
                starts.push_back(i);
        }
        starts.push_back(bytes);
        const size_t n = std::min(units, starts.size() - 1); // characters of the BMP: one unit each
        const size_t run = std::max<size_t>(std::min<size_t>(6, n), n / 2);
        for (size_t i = 0; i + run <= n; ++i) {
            add(label, utf16 + i, run * sizeof(char16_t), "UTF-16");
            add(label, utf8 + starts[i], starts[i + run] - starts[i], "UTF-8");
        }
    }

    // Each place a pattern was found: "<label> (<n> bytes) in <mapping> at +0x<offset>".
    QStringList find() const {
        std::vector<Hit> hits;
        if (!base_)
            return {QStringLiteral("the search could not map its own memory")};
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("/proc/self/maps cannot be read")};
        const QList<QByteArray> lines = maps.readAll().split('\n');
        const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {QStringLiteral("/proc/self/mem cannot be read")};
        const auto ours = reinterpret_cast<quintptr>(base_);
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5 || !fields[1].startsWith("rw") || fields[1].size() < 4 ||
                fields[1][3] != 'p')
                continue;
            const QList<QByteArray> range = fields[0].split('-');
            const quintptr start = range.value(0).toULongLong(nullptr, 16);
            const quintptr end = range.value(1).toULongLong(nullptr, 16);
            // The reserved terabytes of a sanitizer's shadow hold no data of the program.
            if (end <= start || end - start > ShadowBytes)
                continue;
            const QString name = fields.size() > 5 ? QString::fromLocal8Bit(fields.mid(5).join(' '))
                                                   : QStringLiteral("anonymous %1").arg(fields[0]);
            // Our own mapping is passed over, also where the system merged it with a neighbour.
            const quintptr oursEnd = ours + NeedleRoom + ChunkBytes;
            std::vector<std::pair<quintptr, quintptr>> parts;
            if (oursEnd <= start || ours >= end) {
                parts.push_back({start, end});
            } else {
                if (start < ours)
                    parts.push_back({start, ours});
                if (oursEnd < end)
                    parts.push_back({oursEnd, end});
            }
            for (const auto& [from, to] : parts)
                search(fd, from, to, start, name, &hits);
        }
        ::close(fd);
        QStringList places;
        for (const Hit& hit : hits)
            places.append(hit.place);
        return places;
    }

private:
    struct Needle;
    struct Hit {
        const Needle* needle;
        quintptr address;
        QString place;
    };
    void search(int fd, quintptr begin, quintptr end, quintptr start, const QString& name,
                std::vector<Hit>* hits) const {
        char* const buffer = base_ + NeedleRoom;
        for (quintptr at = begin; at < end;) {
            const size_t want = std::min<size_t>(ChunkBytes, end - at);
            const ssize_t got = ::pread(fd, buffer, want, off_t(at));
            if (got <= 0)
                break;
            for (const Needle& n : needles_) {
                const char* from = buffer;
                const char* const stop = buffer + got;
                while (const void* hit = ::memmem(from, size_t(stop - from), base_ + n.offset, n.size)) {
                    const auto* h = static_cast<const char*>(hit);
                    const quintptr address = at + quintptr(h - buffer);
                    from = h + 1;
                    // One copy is found by several runs: it is named once.
                    const QString place = QStringLiteral("%1 (%2) in %3 at +0x%4")
                                              .arg(QLatin1String(n.label), QLatin1String(n.form), name)
                                              .arg(qulonglong(address - start), 0, 16);
                    bool seen = false;
                    for (const Hit& earlier : *hits)
                        seen = seen || (earlier.needle->label == n.label && earlier.needle->form == n.form &&
                                        address - earlier.address < 4 * longest_);
                    if (!seen)
                        hits->push_back({&n, address, place});
                }
            }
            if (size_t(got) < want)
                break;
            // Overlapping reads: a pattern across two chunks is found in the second.
            at += size_t(got) > longest_ ? size_t(got) - longest_ + 1 : size_t(got);
        }
    }

    static constexpr size_t NeedleRoom = 64 * 1024;
    static constexpr size_t ChunkBytes = 4 * 1024 * 1024;
    static constexpr quintptr ShadowBytes = quintptr(64) << 30;
    struct Needle {
        const char* label;
        const char* form;
        size_t offset;
        size_t size;
    };
    char* base_ = nullptr;
    size_t used_ = 0;
    size_t longest_ = 1;
    std::vector<Needle> needles_;
};
