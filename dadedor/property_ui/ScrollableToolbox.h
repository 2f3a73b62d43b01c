#pragma once
// The scrolling column of the property bar: top-level groups with full-width buttons, nested
// groups drawn as shaded boxes and property rows (label column, pooled editing widgets). It
// lays its items out itself, scrolls smoothly to a clicked group, stacks the headers of
// groups scrolled out of view at the edges with a soft shadow, and offers the group menu for
// copying properties. Rows and widgets are pooled and reused on every rebuild.
//
// The properties the rows are bound to belong to the selected objects: when one of them is
// destroyed while bound, every binding is dropped at once (the toolbox is cleared) and the
// owner is told through BindingsDropped. GUI thread only.
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include <QtCore/QString>
#include <QtWidgets/QAbstractScrollArea>

class CScrollableToolboxItem;
class LumProperty;
class QCheckBox;
class QLineEdit;
class QPushButton;
class CColorButton;

class QGroupShadow : public QWidget
{
    Q_OBJECT

public:
    QGroupShadow(QWidget* pParent, int nDirection);
    int m_nStrength = 0;
    int m_nDirection = 0;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
};

class CScrollableToolbox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CScrollableToolbox(QWidget* pParent = nullptr);
    ~CScrollableToolbox() override;

    void AddItem(CScrollableToolboxItem* pItem);
    void Clear();
    void Relayout();
    void SetGroupStacking(bool bOn);
    void SetGroupClickMode(bool bReveal);
    void ScrollToItem(CScrollableToolboxItem* pItem, bool bImmediate);
    void ScrollToPath(const QString& path);
    void ShowContextMenu(CScrollableToolboxItem* pItem);
    CScrollableToolboxItem* HitTest(CScrollableToolboxItem* pItem, const QPoint& point);

    // A widget of the class with the object name from the widget pool.
    template <class T>
    T* Acquire(const QString& objectName)
    {
        return static_cast<T*>(AcquireWidget(QString::fromLatin1(T::staticMetaObject.className()), objectName,
                                             [](QWidget* pParent) -> QWidget* { return new T(pParent); }));
    }
    QPushButton* AcquireButton(const QString& objectName);
    QCheckBox* AcquireCheckBox(const QString& objectName);
    CColorButton* AcquireColorButton(const QString& objectName);
    QLineEdit* AcquireLineEdit(const QString& objectName);
    // A free row of the class from the row pool, which grows by count + 8 rows when full.
    CScrollableToolboxItem* AcquireRow(const char* pszClassName, const std::function<CScrollableToolboxItem*()>& fnMake);
    // Every row of the row pool in pool order (in use or not).
    std::vector<CScrollableToolboxItem*> PooledRows() const;
    int PooledWidgetCount() const;
    int PooledRowCount() const;

    // Connects a pooled widget's signal to a row's slot; Clear removes exactly these
    // connections (the widgets' own inner wiring stays).
    void Connect(QObject* pSender, const char* pszSignal, QObject* pReceiver, const char* pszSlot);

    // The properties bound by the rows of this rebuild: a destroyed one drops all bindings.
    void NoteBoundProperties(const std::vector<LumProperty*>& vProperties);

    const std::vector<CScrollableToolboxItem*>& GetItems() const { return m_vItems; }
    bool IsStacking() const { return (m_uiFlags & kFlagStacking) != 0; }
    bool IsRevealMode() const { return m_bRevealOnGroupClick; }
    int GetScrollTarget() const { return m_nScrollTarget; }

    // Layout metrics shared by every toolbox and row.
    static int s_nRowHeight;
    static int s_nIndent;
    static int s_nLabelWidth;
    static int s_nMaxIndent;
    static int s_nValueWidth;
    static float DisplayScale();
    // The most the stacked group headers may cover of a viewport that high.
    static int MaxStackHeight(int nViewportHeight) { return nViewportHeight / 3; }

    int m_nVisibleTop = 0;
    int m_nVisibleBottom = 0;
    CScrollableToolboxItem* m_pHighlighted = nullptr;

signals:
    void BindingsDropped();

public slots:
    void ScrollTimer();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static constexpr unsigned kFlagDirty = 1;
    static constexpr unsigned kFlagStacking = 2;

    struct SWidgetPool
    {
        int m_nUsed = 0;
        std::vector<QWidget*> m_vWidgets;
    };
    struct SRowPool
    {
        int m_nUsed = 0;
        std::vector<std::unique_ptr<CScrollableToolboxItem>> m_vRows;
    };

    QWidget* AcquireWidget(const QString& className, const QString& objectName,
                           const std::function<QWidget*(QWidget*)>& fnMake);
    void Layout(QPainter* pPainter, bool bBuild);
    void MarkDirty();
    void DropBindings();

    QGroupShadow* m_pTopShadow = nullptr;
    QGroupShadow* m_pBottomShadow = nullptr;
    std::vector<CScrollableToolboxItem*> m_vItems;
    int m_nScrollStart = 0;
    int m_nScrollTarget = 0;
    unsigned m_uiFlags = kFlagDirty | kFlagStacking;
    bool m_bRevealOnGroupClick = true;
    std::map<QString, SWidgetPool> m_mapWidgetPool;
    std::map<QString, SRowPool> m_mapRowPool;
    int m_nSavedLabelWidth = 0;
    int m_nSavedIndent = 10;
    int m_nSavedMaxIndent = 0;
    std::unordered_set<LumProperty*> m_setBound;
    std::vector<QMetaObject::Connection> m_vConnections;
    bool m_bClearing = false;
    int m_nWatchId = 0;
};
