// The floor a Qt 6 program with a tray icon starts from: one plain icon in
// the tray host, nothing else. Docking into the tray host costs more than
// mapping a window, so this is the fair yardstick for a tray application.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    return app.exec();
}
