#include "MultipartFormReader.h"

#include <cstring>

namespace {

constexpr qsizetype kMaxPartHeaderBytes = 16 * 1024;

bool isBoundaryChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("'()+_,-./:=? ").contains(c);
}

QString shown(QByteArrayView text)
{
    QString out = QString::fromUtf8(text.first(qMin<qsizetype>(text.size(), 80)));
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar(0xfffd);
    return out;
}

struct Parameters {
    QByteArray value; // the part before the first ';'
    QList<QPair<QByteArray, QByteArray>> params;
};

// "value; name=token; name="quoted"" with the parameter names folded to lower case. Quoted values
// run to the next quotation mark: the senders of this protocol write file names unescaped.
std::optional<Parameters> parseParameters(QByteArrayView text, QString* error)
{
    Parameters out;
    qsizetype i = text.indexOf(';');
    out.value = (i < 0 ? text : text.first(i)).trimmed().toByteArray();
    if (i < 0)
        return out;
    ++i;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const qsizetype eq = text.indexOf('=', i);
        if (eq < 0) {
            *error = QStringLiteral("parameter without a value in \"%1\"").arg(shown(text));
            return std::nullopt;
        }
        const QByteArray name = text.sliced(i, eq - i).trimmed().toByteArray().toLower();
        if (name.isEmpty()) {
            *error = QStringLiteral("parameter without a name in \"%1\"").arg(shown(text));
            return std::nullopt;
        }
        qsizetype j = eq + 1;
        QByteArray value;
        if (j < text.size() && text[j] == '"') {
            const qsizetype close = text.indexOf('"', j + 1);
            if (close < 0) {
                *error = QStringLiteral("unterminated quoted value in \"%1\"").arg(shown(text));
                return std::nullopt;
            }
            value = text.sliced(j + 1, close - j - 1).toByteArray();
            j = close + 1;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            if (j < text.size() && text[j] != ';') {
                *error = QStringLiteral("unexpected text after a quoted value in \"%1\"")
                             .arg(shown(text));
                return std::nullopt;
            }
        } else {
            const qsizetype semi = text.indexOf(';', j);
            value = (semi < 0 ? text.sliced(j) : text.sliced(j, semi - j)).trimmed().toByteArray();
            j = semi < 0 ? text.size() : semi;
        }
        for (const auto& [existing, _] : out.params) {
            if (existing == name) {
                *error =
                    QStringLiteral("parameter \"%1\" given twice").arg(QString::fromLatin1(name));
                return std::nullopt;
            }
        }
        out.params.append({name, value});
        i = j + 1;
    }
    return out;
}

std::optional<QByteArray> param(const Parameters& p, QByteArrayView name)
{
    for (const auto& [key, value] : p.params)
        if (key == name)
            return value;
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> multipartBoundary(QByteArrayView contentType, QString* error)
{
    const std::optional<Parameters> parsed = parseParameters(contentType, error);
    if (!parsed)
        return std::nullopt;
    if (parsed->value.compare("multipart/form-data", Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("Content-Type is \"%1\", not multipart/form-data")
                     .arg(shown(contentType));
        return std::nullopt;
    }
    const std::optional<QByteArray> boundary = param(*parsed, "boundary");
    if (!boundary) {
        *error = QStringLiteral("Content-Type has no boundary");
        return std::nullopt;
    }
    if (boundary->isEmpty() || boundary->size() > 70 || boundary->endsWith(' ') ||
        !std::all_of(boundary->begin(), boundary->end(), isBoundaryChar)) {
        *error = QStringLiteral("boundary \"%1\" is not 1 to 70 allowed characters")
                     .arg(shown(*boundary));
        return std::nullopt;
    }
    return boundary;
}

MultipartFormReader::MultipartFormReader(QByteArray boundary, Output* output)
    : m_boundary(std::move(boundary)), m_delimiter("\r\n--" + m_boundary), m_output(output)
{
}

void MultipartFormReader::setError(const QString& error)
{
    if (!m_error)
        m_error = error;
    m_pending.clear();
}

void MultipartFormReader::feed(const char* data, qsizetype size)
{
    if (failed() || size <= 0)
        return;
    if (feedContent(data, size))
        return;
    m_pending.append(data, size);
    run();
}

// The common case inside a file: a piece with no delimiter in it, or across its start. It goes
// out where it lies, without first being copied behind what is pending; only its last bytes
// (which could begin a delimiter) are kept. Anything else takes the general way.
bool MultipartFormReader::feedContent(const char* data, qsizetype size)
{
    const qsizetype keep = m_delimiter.size() - 1;
    if (m_state != State::Content || m_pending.size() > keep || size < keep)
        return false;
    const auto has = [this](const char* from, qsizetype n) {
        return memmem(from, size_t(n), m_delimiter.constData(), size_t(m_delimiter.size())) !=
               nullptr;
    };
    // A delimiter that begins in the pending bytes ends within the first `keep` new ones.
    const QByteArray seam = m_pending + QByteArray(data, keep);
    if (has(seam.constData(), seam.size()) || has(data, size))
        return false;
    QString error;
    if ((!m_pending.isEmpty() &&
         !m_output->partData(m_pending.constData(), m_pending.size(), &error)) ||
        (size > keep && !m_output->partData(data, size - keep, &error))) {
        setError(error);
        return true;
    }
    m_pending = QByteArray(data + size - keep, keep);
    return true;
}

void MultipartFormReader::finish()
{
    if (failed())
        return;
    run();
    if (failed())
        return;
    if (m_state == State::Closing && m_pending.isEmpty())
        m_state = State::Done;
    if (m_state != State::Done)
        setError(m_state == State::Closing
                     ? QStringLiteral("incomplete line after the closing delimiter")
                     : QStringLiteral("body ends before the closing delimiter"));
}

void MultipartFormReader::run()
{
    for (;;) {
        if (failed())
            return;
        switch (m_state) {
        case State::Opening: {
            // The first delimiter has no CR LF before it.
            const QByteArray first = m_delimiter.mid(2);
            const qsizetype have = qMin(m_pending.size(), first.size());
            if (m_pending.left(have) != first.left(have)) {
                setError(QStringLiteral("body does not begin with \"--\" and the boundary"));
                return;
            }
            if (have < first.size())
                return;
            m_pending.remove(0, first.size());
            m_state = State::AfterDelimiter;
            break;
        }
        case State::AfterDelimiter: {
            if (m_pending.size() < 2)
                return;
            const QByteArray next = m_pending.left(2);
            m_pending.remove(0, 2);
            if (next == "\r\n") {
                m_state = State::Headers;
            } else if (next == "--") {
                m_state = State::Closing;
            } else {
                setError(QStringLiteral("a delimiter is followed by \"%1\", not CR LF or \"--\"")
                             .arg(shown(next)));
                return;
            }
            break;
        }
        case State::Headers: {
            // An empty header block is the bare CR LF; otherwise the block ends in an empty line.
            qsizetype end = -1;
            qsizetype skip = 0;
            if (m_pending.startsWith("\r\n")) {
                end = 0;
                skip = 2;
            } else {
                const qsizetype blank = m_pending.indexOf("\r\n\r\n");
                if (blank >= 0) {
                    end = blank;
                    skip = blank + 4;
                }
            }
            // A line that ends in a bare LF would otherwise hide the end of the block.
            const qsizetype scanTo = end < 0 ? m_pending.size() : end;
            for (qsizetype i = 0; i < scanTo; ++i) {
                if (m_pending[i] == '\n' && (i == 0 || m_pending[i - 1] != '\r')) {
                    setError(QStringLiteral("a part header line does not end in CR LF"));
                    return;
                }
            }
            if (end < 0) {
                if (m_pending.size() > kMaxPartHeaderBytes)
                    setError(QStringLiteral("part headers longer than %1 bytes")
                                 .arg(kMaxPartHeaderBytes));
                return;
            }
            if (end > kMaxPartHeaderBytes) {
                setError(
                    QStringLiteral("part headers longer than %1 bytes").arg(kMaxPartHeaderBytes));
                return;
            }
            const QByteArray block = m_pending.left(end);
            m_pending.remove(0, skip);
            if (!parseHeaders(block))
                return;
            m_state = State::Content;
            break;
        }
        case State::Content: {
            // glibc's memmem scans a file's bytes several times faster than
            // QByteArrayMatcher, which held uploads to an eighth of the socket's speed.
            const void* hit = memmem(m_pending.constData(), size_t(m_pending.size()),
                                     m_delimiter.constData(), size_t(m_delimiter.size()));
            const qsizetype at =
                hit ? qsizetype(static_cast<const char*>(hit) - m_pending.constData()) : -1;
            if (at < 0) {
                // Keep what could be the start of a delimiter split across two pieces.
                const qsizetype keep = qMin(m_pending.size(), m_delimiter.size() - 1);
                const qsizetype ready = m_pending.size() - keep;
                if (ready > 0) {
                    QString error;
                    if (!m_output->partData(m_pending.constData(), ready, &error)) {
                        setError(error);
                        return;
                    }
                    m_pending.remove(0, ready);
                }
                return;
            }
            QString error;
            if (at > 0 && !m_output->partData(m_pending.constData(), at, &error)) {
                setError(error);
                return;
            }
            if (!m_output->endPart(&error)) {
                setError(error);
                return;
            }
            m_pending.remove(0, at + m_delimiter.size());
            m_state = State::AfterDelimiter;
            break;
        }
        case State::Closing: {
            const QByteArray crlf("\r\n");
            const qsizetype have = qMin(m_pending.size(), qsizetype(2));
            if (m_pending.size() > 2 || m_pending.left(have) != crlf.left(have)) {
                setError(QStringLiteral("data after the closing delimiter"));
                return;
            }
            if (m_pending == crlf) {
                m_pending.clear();
                m_state = State::Done;
            }
            return;
        }
        case State::Done:
            if (!m_pending.isEmpty())
                setError(QStringLiteral("data after the closing delimiter"));
            return;
        }
    }
}

bool MultipartFormReader::parseHeaders(const QByteArray& block)
{
    MultipartPart part;
    std::optional<QByteArray> disposition;
    QList<QByteArray> lines;
    for (qsizetype from = 0; !block.isEmpty() && from <= block.size();) {
        qsizetype at = block.indexOf("\r\n", from);
        if (at < 0)
            at = block.size();
        lines.append(block.mid(from, at - from));
        from = at + 2;
    }
    for (const QByteArray& line : lines) {
        if (line.contains('\r') || line.contains('\n')) {
            setError(QStringLiteral("a part header line does not end in CR LF"));
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).contains(' ') || line.left(colon).contains('\t')) {
            setError(QStringLiteral("malformed part header \"%1\"").arg(shown(line)));
            return false;
        }
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        part.headers.append({name, value});
        if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
            if (disposition) {
                setError(QStringLiteral("two Content-Disposition headers in one part"));
                return false;
            }
            disposition = value;
        } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            if (part.contentType) {
                setError(QStringLiteral("two Content-Type headers in one part"));
                return false;
            }
            part.contentType = value;
        }
    }
    if (!disposition) {
        setError(QStringLiteral("part without a Content-Disposition header"));
        return false;
    }
    QString error;
    const std::optional<Parameters> parsed = parseParameters(*disposition, &error);
    if (!parsed) {
        setError(QStringLiteral("Content-Disposition: %1").arg(error));
        return false;
    }
    if (parsed->value.compare("form-data", Qt::CaseInsensitive) != 0) {
        setError(QStringLiteral("Content-Disposition is \"%1\", not form-data")
                     .arg(shown(parsed->value)));
        return false;
    }
    const std::optional<QByteArray> name = param(*parsed, "name");
    if (!name) {
        setError(QStringLiteral("Content-Disposition without a name"));
        return false;
    }
    part.name = *name;
    part.filename = param(*parsed, "filename");
    ++m_parts;
    if (!m_output->beginPart(part, &error)) {
        setError(error);
        return false;
    }
    return true;
}
