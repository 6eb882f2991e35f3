#include "UploadService.h"

#include "EventLog.h"
#include "MultipartFormReader.h"
#include "Sha256Stream.h"
#include "UploadStore.h"

#include <QJsonObject>

namespace {

QString peerOf(const HttpRequest& request)
{
    return QHostAddress(request.peerAddress.toIPv4Address()).toString();
}

// Reads the body of a request that is already known to be refused, so that the sender gets to
// finish and sees the answer instead of a reset connection.
class DiscardingSink : public HttpBodySink {
public:
    DiscardingSink(int status, QString reason) : status(status), reason(std::move(reason)) {}
    void write(const char*, qsizetype) override {}
    void abandon() override {}
    int status;
    QString reason;
};

class UploadReceiver : public HttpBodySink, public MultipartFormReader::Output {
public:
    UploadReceiver(QByteArray boundary, const UploadStore* store, QString peer, qint64 expected)
        : reader(std::move(boundary), this), store(store), peer(std::move(peer)), expected(expected)
    {
    }

    void write(const char* data, qsizetype size) override
    {
        received += size;
        reader.feed(data, size);
    }

    void abandon() override
    {
        file.reset();
        logLine(QStringLiteral("upload"),
                QStringLiteral("upload from %1 broke off after %2 of %3 bytes; nothing kept")
                    .arg(peer)
                    .arg(received)
                    .arg(expected));
        logEvent(QStringLiteral("upload-abandoned"),
                 {{QStringLiteral("peer"), peer},
                  {QStringLiteral("received"), double(received)},
                  {QStringLiteral("contentLength"), double(expected)}});
    }

    bool beginPart(const MultipartPart& p, QString* error) override
    {
        if (reader.partCount() > 1) {
            *error =
                QStringLiteral("more than one part: an upload carries the single part \"my-file\"");
            return false;
        }
        if (p.name != "my-file") {
            *error = QStringLiteral("the part is named \"%1\", not \"my-file\"")
                         .arg(QString::fromUtf8(p.name));
            return false;
        }
        if (!p.filename) {
            *error = QStringLiteral("the my-file part has no filename");
            return false;
        }
        if (!p.contentType || p.contentType->isEmpty()) {
            *error = QStringLiteral("the my-file part has no Content-Type");
            return false;
        }
        part = p;
        file = store->createIncoming(error);
        return file != nullptr;
    }

    bool partData(const char* data, qsizetype n, QString* error) override
    {
        hash.add(data, n);
        size += n;
        if (file->write(data, n) != n) {
            *error = QStringLiteral("cannot write the file: %1").arg(file->errorString());
            return false;
        }
        return true;
    }

    bool endPart(QString* error) override
    {
        if (!file->flush()) {
            *error = QStringLiteral("cannot write the file: %1").arg(file->errorString());
            return false;
        }
        return true;
    }

    MultipartFormReader reader;
    const UploadStore* store;
    MultipartPart part;
    std::unique_ptr<QTemporaryFile> file;
    QString peer;
    qint64 expected = 0;
    qint64 received = 0;
    Sha256Stream hash;
    qint64 size = 0;
};

} // namespace

UploadService::UploadService(UploadStore* store) : m_store(store) {}

std::unique_ptr<HttpBodySink> UploadService::beginBody(const HttpRequest& request,
                                                       std::optional<HttpResponse>* answer)
{
    // Refused before the body is read; the connection closes after the answer.
    auto refuseNow = [&](int status, const QString& reason) {
        logLine(QStringLiteral("upload"),
                QStringLiteral("%1 %2 from %3 -> %4: %5")
                    .arg(QString::fromLatin1(request.method), QString::fromUtf8(request.target),
                         peerOf(request))
                    .arg(status)
                    .arg(reason));
        logEvent(QStringLiteral("upload-rejected"), {{QStringLiteral("peer"), peerOf(request)},
                                                     {QStringLiteral("status"), status},
                                                     {QStringLiteral("error"), reason}});
        *answer = HttpResponse::text(status, reason.toUtf8() + '\n');
        return nullptr;
    };
    if (request.path != "/uploadfile")
        return refuseNow(404, QStringLiteral("no such path on the upload server"));
    if (request.method != "POST")
        return refuseNow(405, QStringLiteral("/uploadfile takes POST"));
    if (m_maxBodyBytes > 0 && request.contentLength > m_maxBodyBytes)
        return refuseNow(413, QStringLiteral("the body is larger than this device takes (%1 bytes)")
                                  .arg(m_maxBodyBytes));
    // Without a length the body cannot be told from a next request.
    if (!request.header("Content-Length"))
        return refuseNow(411, QStringLiteral("an upload needs a Content-Length"));
    QString error;
    const std::optional<QByteArray> boundary =
        multipartBoundary(request.header("Content-Type").value_or(QByteArray()), &error);
    if (!boundary)
        return std::make_unique<DiscardingSink>(415, error);
    const std::optional<QByteArray> srcfilename = request.header("srcfilename");
    if (!srcfilename || srcfilename->isEmpty())
        return std::make_unique<DiscardingSink>(400, QStringLiteral("no srcfilename header"));
    const std::optional<QByteArray> filetype = request.header("filetype");
    if (!filetype || filetype->isEmpty())
        return std::make_unique<DiscardingSink>(400, QStringLiteral("no filetype header"));
    return std::make_unique<UploadReceiver>(*boundary, m_store, peerOf(request),
                                            request.contentLength);
}

void UploadService::handle(const HttpRequest& request, HttpBodySink* sink, const HttpReply& reply)
{
    QJsonObject record{{QStringLiteral("peer"), peerOf(request)},
                       {QStringLiteral("contentLength"), double(request.contentLength)},
                       {QStringLiteral("contentType"),
                        QString::fromUtf8(request.header("Content-Type").value_or(QByteArray()))}};
    if (const auto v = request.header("srcfilename"))
        record.insert(QStringLiteral("srcfilename"), QString::fromUtf8(*v));
    if (const auto v = request.header("filetype"))
        record.insert(QStringLiteral("filetype"), QString::fromUtf8(*v));

    auto refuse = [&](int status, const QString& reason) {
        record.insert(QStringLiteral("status"), status);
        record.insert(QStringLiteral("error"), reason);
        logEvent(QStringLiteral("upload-rejected"), record);
        logLine(QStringLiteral("upload"),
                QStringLiteral("POST %1 from %2 -> %3: %4")
                    .arg(QString::fromUtf8(request.target), peerOf(request))
                    .arg(status)
                    .arg(reason));
        reply.send(HttpResponse::text(status, reason.toUtf8() + '\n'));
    };

    if (auto* discard = dynamic_cast<DiscardingSink*>(sink)) {
        refuse(discard->status, discard->reason);
        return;
    }
    auto* upload = static_cast<UploadReceiver*>(sink);
    upload->reader.finish();
    if (!upload->reader.complete()) {
        upload->file.reset();
        refuse(400, QStringLiteral("malformed multipart body: %1").arg(upload->reader.error()));
        return;
    }
    if (upload->reader.partCount() == 0 || !upload->file) {
        refuse(400, QStringLiteral("malformed multipart body: no \"my-file\" part"));
        return;
    }

    const QByteArray sha256 = upload->hash.result().toHex();
    record.insert(QStringLiteral("partName"), QString::fromUtf8(upload->part.name));
    record.insert(QStringLiteral("partFilename"),
                  QString::fromUtf8(upload->part.filename.value_or(QByteArray())));
    record.insert(QStringLiteral("partContentType"),
                  QString::fromUtf8(upload->part.contentType.value_or(QByteArray())));
    record.insert(QStringLiteral("size"), double(upload->size));
    record.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    const QString summary = QStringLiteral("\"%1\" (%2), %3 bytes, sha256 %4")
                                .arg(record.value(QStringLiteral("srcfilename")).toString(),
                                     record.value(QStringLiteral("filetype")).toString())
                                .arg(upload->size)
                                .arg(QString::fromLatin1(sha256.left(16)));

    if (m_status != 200) {
        // A failing device keeps nothing.
        upload->file.reset();
        record.insert(QStringLiteral("status"), m_status);
        logEvent(QStringLiteral("upload"), record);
        logLine(
            QStringLiteral("upload"),
            QStringLiteral("POST /uploadfile from %1: %2 -> %3 (upload status scenario), not kept")
                .arg(peerOf(request), summary)
                .arg(m_status));
        reply.send(HttpResponse::text(m_status, HttpResponse::reasonPhrase(m_status) + '\n'));
        return;
    }
    QString error;
    const QString stored =
        m_store->commit(*upload->file, QString::fromUtf8(*request.header("srcfilename")), &error);
    if (stored.isEmpty()) {
        upload->file.reset();
        record.insert(QStringLiteral("status"), 500);
        record.insert(QStringLiteral("error"), error);
        logEvent(QStringLiteral("upload"), record);
        logLine(QStringLiteral("upload"), QStringLiteral("POST /uploadfile from %1: %2 -> 500: %3")
                                              .arg(peerOf(request), summary, error));
        reply.send(HttpResponse::text(500, error.toUtf8() + '\n'));
        return;
    }
    record.insert(QStringLiteral("status"), 200);
    record.insert(QStringLiteral("storedAs"), stored);
    logEvent(QStringLiteral("upload"), record);
    logLine(QStringLiteral("upload"),
            QStringLiteral("POST /uploadfile from %1: %2 -> 200, stored as %3")
                .arg(peerOf(request), summary, stored));
    reply.send(HttpResponse::text(200, "OK"));
}
