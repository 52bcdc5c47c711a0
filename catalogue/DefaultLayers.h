// The dialog of a folder import that asks which layer of a layered file to import, and
// whether to take the same layer from every further file with as many layers.
#pragma once

#include "imageio/ImageBuffer.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tessel {

class TPSDGraphic;
class TThumbnailGrid;

class TfrmDefaultLayers : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefaultLayers(QWidget* Parent = nullptr);

    // The file to ask about: its layers are listed at the next showing.
    void SetPSDFile(const TPSDGraphic& Reader, const std::filesystem::path& Path);

    // The layer chosen with OK, from 0.
    int SelectedLayer() const { return FSelectedLayer; }
    // Whether the choice is to serve every further file with as many layers; it keeps
    // its state from one showing to the next (checked at first).
    bool SetAsDefault() const;

    QLabel* Label1;
    QLabel* Label2;
    QSpinBox* edtSelectLayer;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QTabWidget* RzPageControl;
    QWidget* TabSheetLayer;
    TThumbnailGrid* ListViewThumb;
    QCheckBox* CheckDefault;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void ApplyLanguage();
    void btnOkClick();

    const TPSDGraphic* FReader = nullptr;
    std::filesystem::path FPath;
    int FSelectedLayer = 0;
};

} // namespace tessel
