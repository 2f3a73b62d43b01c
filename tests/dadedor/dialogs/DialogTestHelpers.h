// Small helpers the dialog tests share: finding a named child and clicking a button's indicator.
#pragma once

#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

namespace dialogtest
{
template <typename T>
T* Child(QWidget& dialog, const char* pszName)
{
    T* pChild = dialog.findChild<T*>(QLatin1String(pszName));
    EXPECT_NE(pChild, nullptr) << pszName;
    return pChild;
}

// A click on a check box's or radio button's indicator (the box may carry no text).
inline void ClickButton(QAbstractButton* pButton)
{
    QTest::mouseClick(pButton, Qt::LeftButton, Qt::NoModifier, QPoint(7, pButton->height() / 2));
}
}  // namespace dialogtest
