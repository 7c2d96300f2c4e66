#include <httplib.h>

#include "server/GalleryServer.h"
#include "server/StaticSite.h"

// The one place where the browser app's files meet the HTTP layer.
void GalleryServer::serveSite(const StaticSite& site) {
  http_->Get(R"(/(?!tiara/).*)", [&site](const httplib::Request& req, httplib::Response& res) {
    auto reply = std::make_shared<StaticSite::Reply>(site.get(req.path, req.get_header_value("Accept-Encoding")));
    res.status = reply->status;
    for (const auto& h : reply->headers) res.set_header(h.first, h.second);
    // A content provider with a known length is sent as it is: httplib compresses only plain
    // bodies, and would otherwise gzip a precompressed file a second time.
    const size_t size = reply->body.size();
    res.set_content_provider(size, reply->contentType,
                             [reply](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(reply->body.data() + offset, length);
                             });
  });
}
