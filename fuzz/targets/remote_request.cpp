// A datagram on the remote-control ports: read as an OSC request and as an XML capture trigger.

#include "FuzzEntry.h"

#include "streaming/remoterequests.h"

KINO_FUZZ_ENTRY(remote_request)(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    RemoteRequest request;
    QString reason;
    if (parseOscRequest(bytes, &request, &reason) == RemoteParseResult::Ok)
        (void)oscStatusMessage(true, request.takeName, QStringLiteral("00:00:00:00"));
    if (parseCaptureTrigger(bytes, &request, &reason) == RemoteParseResult::Ok)
        (void)captureTriggerXml(request.kind == RemoteRequest::Kind::Start, request.takeName, 1);
    return 0;
}
