#include "Extract/UnavailableFetcher.h"

#include <QCoreApplication>
#include <QPointer>

namespace tessik {
namespace {

// Cancelling is destroying the handle: the pending answer goes with its context.
class UnavailableFetch final : public WebsiteFetchHandle {
public:
    explicit UnavailableFetch(WebsiteFetchCompletion completion) {
        QMetaObject::invokeMethod(
            &m_context,
            [completion = std::move(completion)] {
                completion(WebsiteColors::FetchError{
                    QStringLiteral("Fetching websites is not available in this build.")});
            },
            Qt::QueuedConnection);
    }

private:
    QObject m_context;
};

} // namespace

WebsiteFetcher unavailableWebsiteFetcher() {
    return [](const QUrl&, WebsiteFetchCompletion completion) -> std::unique_ptr<WebsiteFetchHandle> {
        return std::make_unique<UnavailableFetch>(std::move(completion));
    };
}

} // namespace tessik
