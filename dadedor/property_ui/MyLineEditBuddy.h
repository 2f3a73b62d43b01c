#pragma once
// The owner side of CMyLineEdit: a class that wants to hear when one of its line edits
// receives the focus derives from this as a further base and overrides OnLineEditFocus.
class CMyLineEdit;

class CCMyLineEditBuddy
{
public:
    virtual ~CCMyLineEditBuddy() = default;
    // The line edit that received the focus; does nothing by default.
    virtual void OnLineEditFocus(CMyLineEdit* pEdit) {}
};
