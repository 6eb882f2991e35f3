#pragma once

#include "DragDropViewDelegate.h"
#include "LayerView.h"

// The file drop area. Its layer's picture shows the drop state.
class DragDropView : public LayerView {
    Q_OBJECT
public:
    explicit DragDropView(QWidget* parent = nullptr);

    void setDelegate(DragDropViewDelegate* delegate) { m_delegate = delegate; }
    DragDropViewDelegate* delegate() const { return m_delegate; }

private:
    DragDropViewDelegate* m_delegate = nullptr;
};
