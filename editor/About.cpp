/*
 * Builds the about box once, in its constructor: a bold product line, the version, a notice and a
 * button stacked in one vertical layout. The title and button text are looked up at that moment,
 * so a box that already exists keeps the texts it was built with.
 */
#include "editor/About.h"

#include "editor/LanguageTexts.h"
#include "editor/SplashDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

TfrmAbout::TfrmAbout(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmAbout");
    setFixedSize(437, 262);
    setWindowTitle(QString::fromStdString(LanguageText("frmAbout_text")));
    auto* Layout = new QVBoxLayout(this);
    Label1 = new QLabel("Orvane Lustrix PlugIn", this);
    Label1->setObjectName("Label1");
    QFont Title = font();
    Title.setPointSize(16);
    Title.setBold(true);
    Label1->setFont(Title);
    VersionTxt = new QLabel(QString::fromStdString("Version " + FileVersionText()), this);
    VersionTxt->setObjectName("VersionTxt");
    auto* Notice = new QLabel(
        "Portrait retouching for photographers.\nFree software, built with Qt, OpenCV and Little CMS.", this);
    Notice->setWordWrap(true);
    Button1 = new QPushButton(QString::fromStdString(LanguageText("Close_text")), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Layout->addWidget(Label1);
    Layout->addWidget(VersionTxt);
    // The stretch of 1 hands the notice all spare height, keeping the other rows compact.
    Layout->addWidget(Notice, 1);
    Layout->addWidget(Button1, 0, Qt::AlignRight);
}

} // namespace tessel
