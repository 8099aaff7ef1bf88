#pragma once

#include "Platform/HTTPClient.h"

#include <memory>

class QNetworkAccessManager;
class QUrl;

namespace tessik {

namespace AddressCheck {
struct Hop;
}

// HTTP on one QNetworkAccessManager, made on the first exchange. Redirects
// are followed here, hop by hop, each checked before it is made.
class QtHTTPClient final : public HTTPClient {
public:
    // Exchanges still under way end without their completions.
    ~QtHTTPClient() override;

    void send(const Request& request, Completion done) override;

private:
    struct Exchange;

    QNetworkAccessManager* manager();
    void hop(const std::shared_ptr<Exchange>& exchange, const QUrl& url, const AddressCheck::Hop* previous);
    void finish(const std::shared_ptr<Exchange>& exchange, Answer answer, bool later);

    QNetworkAccessManager* m_manager = nullptr;
    bool m_closing = false;
};

} // namespace tessik
