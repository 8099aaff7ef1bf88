#pragma once

#include "Platform/HTTPClient.h"

class QNetworkAccessManager;

namespace tessik {

// HTTP on one QNetworkAccessManager, made on the first exchange.
class QtHTTPClient final : public HTTPClient {
public:
    ~QtHTTPClient() override;

    void send(const Request& request, Completion done) override;

    // Before the application object goes: exchanges still under way end
    // without their completions.
    void shutDown();

private:
    QNetworkAccessManager* manager();

    QNetworkAccessManager* m_manager = nullptr;
    bool m_shutDown = false;
};

} // namespace tessik
