#pragma once

// The row of the General pane that chooses the application's appearance:
// one hand-drawn miniature desktop per choice (light, dark, and "Auto" split
// down the middle), its label below, the chosen one ringed in the accent
// colour. The picker keeps no state: it shows the selection it is given and
// reports every click, also on the chosen thumbnail.

#include "Settings/AppSettingsTypes.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QPainter;

namespace tessik {

// The label under a thumbnail: "Light", "Dark" or "Auto".
QString appearanceLabel(AppAppearance appearance);

// Draws the miniature desktop of one scheme into `area` (92 × 60 in the picker).
void drawMiniDesktop(QPainter& painter, const QRectF& area, bool dark, const QColor& accent);
// Draws a choice's picture: light, dark, or light with the dark one over its
// trailing half for Auto.
void drawAppearanceThumb(QPainter& painter, const QRectF& area, AppAppearance appearance,
                         const QColor& accent);

class AppearanceThumbButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int pictureWidth = 92;
    static constexpr int pictureHeight = 60;
    static constexpr int ringPadding = 3;

    AppearanceThumbButton(AppAppearance appearance, QWidget* parent = nullptr);
    AppAppearance appearance() const { return m_appearance; }
    void setChosen(bool chosen);
    bool chosenForTesting() const { return m_chosen; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppAppearance m_appearance;
    bool m_chosen = false;
};

class AppearancePicker final : public QWidget {
    Q_OBJECT
public:
    AppearancePicker(QList<AppAppearance> order, AppAppearance selection, QWidget* parent = nullptr);

    AppAppearance selectionForTesting() const { return m_selection; }
    void setSelection(AppAppearance selection);
    const QList<AppearanceThumbButton*>& thumbsForTesting() const { return m_thumbs; }

signals:
    // A thumbnail was clicked (also the chosen one).
    void chosen(tessik::AppAppearance appearance);

private:
    AppAppearance m_selection;
    QList<AppearanceThumbButton*> m_thumbs;
};

} // namespace tessik
