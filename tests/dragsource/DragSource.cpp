// A drag source for the whole-program checks, as a file manager or a text
// editor would be one: a small window that starts a drag of the given files
// (as file URLs) or text when the pointer is pressed on it and dragged, then
// prints what the drop target answered ("copy", "move", "link" or "ignored"),
// and stays (the target reads the data from it) until it is ended.
// Usage: tessik_test_drag_source --files PATH... | --text TEXT

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source final : public QWidget {
public:
    explicit Source(QMimeData* data) : m_data(data) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(120, 120);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        setPalette(colours);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressedAt = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_data || !(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(m_data);
        m_data = nullptr;
        const Qt::DropAction result =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        const char* answer = result == Qt::CopyAction   ? "copy"
                             : result == Qt::MoveAction ? "move"
                             : result == Qt::LinkAction ? "link"
                                                        : "ignored";
        std::printf("%s\n", answer);
        std::fflush(stdout);
        // The target reads the dragged data from this program after the
        // drop: it stays until it is ended.
    }

private:
    QMimeData* m_data;
    QPoint m_pressedAt;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    auto* data = new QMimeData;
    if (args.size() >= 2 && args.first() == QLatin1String("--files")) {
        QList<QUrl> urls;
        for (const QString& path : args.mid(1))
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
    } else if (args.size() == 2 && args.first() == QLatin1String("--text")) {
        data->setText(args.at(1));
    } else {
        std::fprintf(stderr, "usage: tessik_test_drag_source --files PATH... | --text TEXT\n");
        return 2;
    }
    Source source(data);
    source.move(20, 20);
    source.show();
    return app.exec();
}
