// The floor a Qt 6 widgets program starts from: one empty window, mapped.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("empty"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
