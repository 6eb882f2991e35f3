#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The boundary of a "multipart/form-data; boundary=..." Content-Type, or absent with a reason
// (another media type, no boundary, or one that breaks the boundary grammar).
std::optional<QByteArray> multipartBoundary(QByteArrayView contentType, QString* error);

struct MultipartPart {
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray name;                    // Content-Disposition name
    std::optional<QByteArray> filename; // Content-Disposition filename
    std::optional<QByteArray> contentType;
};

// A streaming, strict reader of a multipart/form-data body: it is fed the body in pieces of any
// size and passes each part's content on as it goes, so a large file never sits in memory.
// Strict means: the body starts with the first delimiter (no preamble), every line ends in CR LF,
// each part has a form-data Content-Disposition with a name, and after the closing delimiter
// at most one CR LF follows.
class MultipartFormReader {
public:
    class Output {
    public:
        virtual ~Output() = default;
        // A part's headers have been read. Returning false (with a reason) stops the reader.
        virtual bool beginPart(const MultipartPart& part, QString* error) = 0;
        virtual bool partData(const char* data, qsizetype size, QString* error) = 0;
        virtual bool endPart(QString* error) = 0;
    };

    MultipartFormReader(QByteArray boundary, Output* output);

    void feed(const char* data, qsizetype size);
    // The body has ended; a body that ends before the closing delimiter is an error.
    void finish();

    bool failed() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    bool complete() const { return m_state == State::Done && !failed(); }
    int partCount() const { return m_parts; }

private:
    enum class State { Opening, AfterDelimiter, Headers, Content, Closing, Done };
    void run();
    bool feedContent(const char* data, qsizetype size);
    bool parseHeaders(const QByteArray& block);
    void setError(const QString& error);

    QByteArray m_boundary;
    QByteArray m_delimiter; // CR LF "--" boundary
    Output* m_output;
    State m_state = State::Opening;
    QByteArray m_pending;
    std::optional<QString> m_error;
    int m_parts = 0;
};
