// A titled group of radio buttons whose items are set at run time, laid out in columns.
// Clicked reports the user's choice only; setting the item from code reports nothing.
#pragma once

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace tessel {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& Title, int Columns, QWidget* Parent = nullptr);

    void SetItems(const QStringList& Items);
    int Count() const { return int(Buttons.size()); }
    // The checked item, −1 when none.
    int ItemIndex() const;
    // Checks Index (nothing is checked for an index outside the items).
    void SetItemIndex(int Index);
    QRadioButton* Button(int Index) const { return Buttons[size_t(Index)]; }

signals:
    void Clicked(int Index);

private:
    int Columns;
    QGridLayout* Grid = nullptr;
    QButtonGroup* Group = nullptr;
    std::vector<QRadioButton*> Buttons;
};

} // namespace tessel
