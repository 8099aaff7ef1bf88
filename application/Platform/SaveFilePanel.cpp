#include "SaveFilePanel.h"

#include <QDir>
#include <QFileDialog>

namespace tessik {
namespace {

class WidgetSaveFilePanel final : public SaveFilePanel {
public:
    std::optional<QString> run(const SaveFileRequest& request) override {
        QFileDialog dialog(nullptr, request.title);
        // Qt's own dialog, as the open panel: it takes the application's
        // palette, so it follows the appearance chosen (dark too), where the
        // desktop's dialog would stay in its own.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(request.nameFilters);
        dialog.setDefaultSuffix(request.defaultSuffix);
        dialog.setDirectory(QDir::homePath());
        dialog.selectFile(request.proposedName);
        // The panel asks before replacing a file itself.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

SaveFilePanel* sharedOverride = nullptr;

} // namespace

SaveFilePanel& SaveFilePanel::shared() {
    if (sharedOverride) return *sharedOverride;
    static WidgetSaveFilePanel widgets;
    return widgets;
}

void SaveFilePanel::setSharedForTesting(SaveFilePanel* override) {
    sharedOverride = override;
}

} // namespace tessik
