#include "DragDropView.h"

DragDropView::DragDropView(QWidget* parent) : LayerView(parent) {}
