#pragma once
// An item of the scrollable toolbox: a group (with children) or a row (without). Items form a
// tree, carry the rectangles the toolbox's layout gives them and build, paint and copy
// through virtual operations. The toolbox's row pool owns every item; items are reused after
// Reset.
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QVector>

class CScrollableToolbox;
class LumProperty;
class QFontMetrics;
class QPainter;
class QWidget;
struct SPropertySnapshot;

class CScrollableToolboxItem : public QObject
{
    Q_OBJECT

public:
    CScrollableToolboxItem();
    ~CScrollableToolboxItem() override;

    virtual LumProperty* GetProperty();
    virtual void Reset();
    virtual void Paint(QPainter& painter, int nDepth);
    virtual void PaintLabel(QPainter& painter);
    virtual void PaintExtra(QPainter& painter);
    virtual void BuildWidgets(int nDepth, bool bForce);
    virtual void Activate();
    virtual void Copy(std::vector<SPropertySnapshot>& vList);

    void AddChild(CScrollableToolboxItem* pItem);
    void SetToolbox(CScrollableToolbox* pToolbox);
    const QString& GetLabel() const { return m_strLabel; }
    CScrollableToolboxItem* FindItem(const QString& path);
    // The label elided at the right to the width.
    QString ElideLabel(const QFontMetrics& metrics, int nWidth) const;

    // Layout passes.
    void Place(QRect& rcCursor, int nRowHeight, int nDepth);
    void MeasureLabel(const QFontMetrics& metrics, int nDepth);

    bool OverlapsVisibleBand() const;

    CScrollableToolbox* m_pToolbox = nullptr;
    CScrollableToolboxItem* m_pParent = nullptr;
    QString m_strLabel;
    QRect m_rcItem;
    QRect m_rcExtent;
    QVector<CScrollableToolboxItem*> m_vChildren;
    QWidget* m_pwWidget = nullptr;
    QWidget* m_pwHelpButton = nullptr;
    bool m_bDirty = false;
    int m_nLabelWidth = 0;

public slots:
    void ScrollPress();
    void ContextMenu();
    void ShowHelp();
};
