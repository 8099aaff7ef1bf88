#pragma once

#include "Platform/HTTPClient.h"

class QNetworkAccessManager;

namespace tessik {

// HTTP on one QNetworkAccessManager, made on the first exchange.
class QtHTTPClient final : public HTTPClient {
public:
    // Exchanges still under way end without their completions.
    ~QtHTTPClient() override;

    void send(const Request& request, Completion done) override;

private:
    QNetworkAccessManager* manager();

    QNetworkAccessManager* m_manager = nullptr;
    bool m_closing = false;
};

} // namespace tessik
