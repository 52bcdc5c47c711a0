#include "editor/panels/RetouchPanel.h"

#include "editor/LanguageTexts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessel {

TRetouchPanel::TRetouchPanel(QWidget* Page) : QWidget(Page) {
    setObjectName("PanelRetouch");
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    auto Button = [this](const char* Name) {
        auto* B = new QPushButton(this);
        B->setObjectName(Name);
        return B;
    };
    btnBackToStep1 = Button("btnBackToStep1");
    btnBackToStep1->setEnabled(false);
    btnRepeatFilter = Button("btnRepeatFilter");
    btnRepeatFilter->hide();
    chkShowSelection2 = new QCheckBox(this);
    chkShowSelection2->setObjectName("chkShowSelection2");
    chkShowSelection2->setChecked(true);
    chkShowSelection2->hide();
    rbtnSoftLight2 = new QRadioButton(this);
    rbtnSoftLight2->setObjectName("rbtnSoftLight2");
    rbtnMediumSoftLight2 = new QRadioButton(this);
    rbtnMediumSoftLight2->setObjectName("rbtnMediumSoftLight2");
    // The retouch they choose the light of is not part of the program yet.
    rbtnSoftLight2->hide();
    rbtnMediumSoftLight2->hide();
    btnRetouchOK = Button("btnRetouchOK");
    btnRetouchOK->setEnabled(false);
    btnRetouchOK->hide();
    backtophotoshop = Button("backtophotoshop");
    backtophotoshop->setMinimumHeight(36);
    for (QWidget* Control : std::initializer_list<QWidget*>{
             btnBackToStep1, btnRepeatFilter, chkShowSelection2, rbtnSoftLight2, rbtnMediumSoftLight2})
        Column->addWidget(Control);
    Column->addStretch(1);
    Column->addWidget(backtophotoshop);
    Page->layout()->addWidget(this);
}

void TRetouchPanel::ApplyLanguage() {
    auto Text = [](std::string_view Key, std::string_view Fallback = {}) {
        return QString::fromStdString(LanguageText(Key, Fallback));
    };
    btnBackToStep1->setText(Text("BackToStep1_text"));
    chkShowSelection2->setText(Text("Show_Select_text"));
    rbtnSoftLight2->setText(Text("GBlur_soft"));
    rbtnMediumSoftLight2->setText(Text("GBlur_Medium_Soft"));
    btnRetouchOK->setText(Text("frmRetouch_Apply"));
    backtophotoshop->setText(Text("Apply_To_Photoshop", "Apply To Photoshop"));
}

} // namespace tessel
