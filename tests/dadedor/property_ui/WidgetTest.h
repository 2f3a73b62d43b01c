#pragma once
// The fixture and helpers of the widget tests: one platform-independent style and palette,
// so that pictures compare across machines, and mouse events with explicit buttons and
// positions (global positions from the widget).
#include <string>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QWidget>

#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/support/TestFixtures.h"

class WidgetTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    static std::string ReferencePath(const std::string& name)
    {
        return std::string(SYLVA_TEST_DATA_DIR) + "/property_ui/" + name + ".png";
    }
};

inline bool SendMouse(QWidget* pWidget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, pWidget->mapToGlobal(pos), button, buttons, modifiers);
    return QApplication::sendEvent(pWidget, &event);
}

inline void Press(QWidget* pWidget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(pWidget, QEvent::MouseButtonPress, pos, button, button);
}

inline void MoveHeld(QWidget* pWidget, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    SendMouse(pWidget, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

inline void Release(QWidget* pWidget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(pWidget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// A property container that tests fill with curve properties.
class CCurveBox : public LumPropertyContainer
{
public:
    explicit CCurveBox(const std::string& name = "Box") { SetName(name); }
    LumTypeId GetTypeId() const override { return {{3, 1, 4, 2}}; }
    std::string GetTypeName() const override { return "Curve Box"; }
};
