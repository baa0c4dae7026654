// Builds a MIME HTML page (one file holding the page and its pictures) from an HTML file and the
// pictures it names as "cid:<file name>". Lines end in CRLF, which browsers require of such files.
// Usage: make_mht <output.mht> <subject> <page.html> [picture.png]...
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <cstdio>

namespace {

// Separates the parts; neither body can contain it, since quoted-printable writes every '=' as =3D
// and base64 has no '-' or '_'.
const QByteArray Boundary = "----=_PelmoraExp_Part_000";

// Quoted-printable, lines of at most 76 characters, every line break written as CRLF.
QByteArray quotedPrintable(const QByteArray& text) {
    QByteArray out;
    // Characters on the current output line; put() inserts a soft break ("=" and CRLF) before a
    // piece would pass 75, so with the "=" lines stay within 76.
    int column = 0;
    auto put = [&](const QByteArray& piece) {
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += int(piece.size());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text[i]);
        // Carriage returns are dropped and each newline is written as CRLF, so LF and CRLF input
        // give the same output.
        if (c == '\r')
            continue;
        if (c == '\n') {
            out += "\r\n";
            column = 0;
        } else if ((c >= 33 && c <= 126 && c != '=') ||
                   (c == ' ' && i + 1 < text.size() && text[i + 1] != '\n')) {
            put(QByteArray(1, char(c)));
        } else {
            // Everything else, such as '=', tab, a space ending a line or the text, or a UTF-8
            // byte, becomes = and two upper-case hex digits: 0x09 gives =09, '=' gives =3D.
            put("=" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper());
        }
    }
    return out;
}

QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray all = bytes.toBase64();
    QByteArray out;
    // Breaks the base64 into 76-character CRLF lines: 100 bytes give 136 characters, written as
    // lines of 76 and 60.
    for (qsizetype i = 0; i < all.size(); i += 76)
        out += all.mid(i, 76) + "\r\n";
    return out;
}

bool read(const QString& path, QByteArray* bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_mht: cannot read %s\n", qPrintable(path));
        return false;
    }
    *bytes = f.readAll();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: make_mht <output.mht> <subject> <page.html> [picture]...\n");
        // Returns 2 for wrong usage, 1 for any file that cannot be read, is not shown by the page
        // or cannot be written.
        return 2;
    }
    QByteArray html;
    if (!read(args[3], &html))
        return 1;
    QByteArray out = "From: <Saved by PelmoraExp>\r\nSubject: " + args[2].toUtf8() +
                     "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n"
                     "\tboundary=\"" +
                     Boundary + "\"\r\n\r\n";
    out += "--" + Boundary +
           "\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: https://pelmoraexp.invalid/" +
           QFileInfo(args[3]).fileName().toUtf8() + "\r\n\r\n" + quotedPrintable(html) + "\r\n";
    QMimeDatabase types;
    for (qsizetype i = 4; i < args.size(); ++i) {
        QByteArray picture;
        if (!read(args[i], &picture))
            return 1;
        const QByteArray name = QFileInfo(args[i]).fileName().toUtf8();
        // Each picture must be named in the page as cid: plus its file name, matching the
        // Content-ID written below.
        if (!html.contains(QByteArray("cid:" + name))) {
            std::fprintf(stderr, "make_mht: the page does not show %s\n", name.constData());
            return 1;
        }
        out += "--" + Boundary + "\r\nContent-Type: " + types.mimeTypeForFile(args[i]).name().toUtf8() +
               "\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <" + name + ">\r\n\r\n" +
               base64Lines(picture);
    }
    // The closing boundary, with its trailing dashes, ends the multipart body.
    out += "--" + Boundary + "--\r\n";
    QFile f(args[1]);
    // A short write or a failed flush is reported like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size() || !f.flush()) {
        std::fprintf(stderr, "make_mht: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
