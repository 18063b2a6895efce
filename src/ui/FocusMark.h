#pragma once
// A ring around the control that has the keyboard focus, in the dialog's
// colours: the style's own focus frame, a thin line in its highlight colour,
// is hard to see on the green form. The ring lies outside the control, over
// the form around it, so the control itself looks as the platform draws it.

#include <QWidget>

namespace quorvale {

class FocusMark : public QWidget {
public:
    // Marks the controls of `area` (its children and theirs) while they have
    // the focus; belongs to `area`.
    explicit FocusMark(QWidget& area);

    // How far the ring reaches out from the control: one pixel of the text
    // colour next to it, then two of the dark green.
    static constexpr int width = 3;

    // The control that the ring is around, or nullptr while it is hidden.
    QWidget* markedControl() const { return marked_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused);

    QWidget& area_;
    QWidget* marked_ = nullptr;
};

}  // namespace quorvale
