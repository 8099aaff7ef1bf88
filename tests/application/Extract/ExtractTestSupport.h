#pragma once

// A scripted website fetcher for the extraction sheet: it records what was
// asked and answers only when the test says so, like a slow network.

#include "Extract/WebsiteFetching.h"

#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QPainter>
#include <memory>

namespace tessik::extracttest {

struct FakeFetcher {
    struct Pending {
        QUrl url;
        WebsiteFetchCompletion completion;
        std::shared_ptr<bool> cancelled;
    };
    QList<Pending> fetches;

    WebsiteFetcher fetcher() {
        return [this](const QUrl& url,
                      WebsiteFetchCompletion completion) -> std::unique_ptr<WebsiteFetchHandle> {
            auto cancelled = std::make_shared<bool>(false);
            fetches.append({url, std::move(completion), cancelled});
            struct Handle : WebsiteFetchHandle {
                std::shared_ptr<bool> flag;
                ~Handle() override { *flag = true; }
            };
            auto handle = std::make_unique<Handle>();
            handle->flag = cancelled;
            return handle;
        };
    }
    // Answers the latest fetch, as a careless fetcher would even when cancelled.
    void answer(const WebsiteFetchOutcome& outcome) { fetches.last().completion(outcome); }
};

// Stylesheet entries of well-separated colours, most used first.
inline std::vector<CSSColorCensus::Entry> entries(int count) {
    std::vector<CSSColorCensus::Entry> result;
    for (int i = 0; i < count; ++i) {
        CSSColorCensus::Entry entry;
        entry.color = ColorValue::oklch({0.45 + 0.04 * (i % 3), 0.15, 360.0 * i / count});
        entry.count = 100 - i;
        result.push_back(entry);
    }
    return result;
}

// Vertical bands of the given colours.
inline QImage bands(const QList<QColor>& colours, int width = 120, int height = 80) {
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter painter(&image);
    const int band = width / int(colours.size());
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect(i * band, 0, i + 1 == colours.size() ? width - i * band : band, height, colours[i]);
    return image;
}

} // namespace tessik::extracttest
