// The control wrappers on real controls of a window of this thread.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialogs/CheckControl.h"
#include "dialogs/ComboControl.h"
#include "dialogs/ControlHandle.h"
#include "dialogs/ListControl.h"
#include "dialogs/RadioRange.h"
#include "dialogs/TextControl.h"

namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override { DestroyWindow(parent); }

    HWND Child(const char* className, DWORD style, int id) {
        return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    HWND parent = nullptr;
};

}  // namespace

TEST_F(Controls, TextReadsExactlyTheCharacters) {
    TextControl text(Child("EDIT", 0, 10));
    std::string out = "kept";
    text.ReadText(out);
    EXPECT_EQ(out, "kept");  // empty field: unchanged
    EXPECT_EQ(text.WriteText("abc"), TRUE);
    text.ReadText(out);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(Controls, ComboChoices) {
    ComboControl combo(Child("COMBOBOX", CBS_DROPDOWNLIST, 11));
    std::string out = "kept";
    combo.ReadChosenEntry(out);
    EXPECT_EQ(out, "kept");  // nothing chosen
    EXPECT_EQ(combo.AppendEntry("first"), 0);
    EXPECT_EQ(combo.AppendEntry(""), 1);
    EXPECT_EQ(combo.ChooseEntry(0), 0);
    combo.ReadChosenEntry(out);
    EXPECT_EQ(out, "first");
    combo.ChooseEntry(1);
    combo.ReadChosenEntry(out);
    EXPECT_EQ(out, "");  // an empty entry gives an empty text
    out = "kept";
    EXPECT_EQ(combo.ChooseEntry(-1), CB_ERR);
    combo.ReadChosenEntry(out);
    EXPECT_EQ(out, "kept");  // -1 cleared the choice
    combo.ClearEntries();
    EXPECT_EQ(SendMessageA(combo.Window(), CB_GETCOUNT, 0, 0), 0);
}

TEST_F(Controls, ListChoicesAndData) {
    ListControl list(Child("LISTBOX", LBS_NOTIFY, 12));
    std::string out = "kept";
    list.ReadChosenEntry(out);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(list.ChosenIndex(), LB_ERR);
    EXPECT_EQ(list.AppendEntry(""), 0);
    EXPECT_EQ(list.AppendEntry("second"), 1);
    list.ChooseEntry(0);
    list.ReadChosenEntry(out);
    EXPECT_EQ(out, "kept");  // the list box leaves it unchanged for an empty entry
    list.ChooseEntry(1);
    EXPECT_EQ(list.ChosenIndex(), 1);
    list.ReadChosenEntry(out);
    EXPECT_EQ(out, "second");
    list.WriteEntryData(1, -77);
    EXPECT_EQ(static_cast<int32_t>(list.ReadEntryData(1)), -77);
    list.ClearEntries();
    EXPECT_EQ(SendMessageA(list.Window(), LB_GETCOUNT, 0, 0), 0);
}

TEST_F(Controls, CheckStates) {
    CheckControl check(Child("BUTTON", BS_AUTO3STATE, 13));
    check.WriteText("label");
    EXPECT_EQ(check.ReadCheck(), false);
    check.WriteCheck(true);
    EXPECT_EQ(check.ReadCheck(), true);
    SendMessageA(check.Window(), BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(check.ReadCheck(), false);  // indeterminate reads as unchecked
    check.WriteCheck(false);
    EXPECT_EQ(SendMessageA(check.Window(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Controls, RadioRanges) {
    for (int id = 10; id <= 13; ++id) Child("BUTTON", BS_RADIOBUTTON, id);
    RadioRange radios(parent);
    EXPECT_EQ(radios.ChosenButton(), -1);  // no range yet
    radios.ChooseButton(11);
    EXPECT_EQ(IsDlgButtonChecked(parent, 11), 0u);

    radios.DefineRange(10, 12);
    EXPECT_EQ(radios.ChosenButton(), -1);  // none checked
    radios.ChooseButton(11);
    EXPECT_EQ(radios.ChosenButton(), 11);
    radios.ChooseButton(13);  // outside the range: nothing
    EXPECT_EQ(IsDlgButtonChecked(parent, 13), 0u);
    EXPECT_EQ(radios.ChosenButton(), 11);
    radios.ChooseButton(12);
    EXPECT_EQ(IsDlgButtonChecked(parent, 11), 0u);
    EXPECT_EQ(radios.ChosenButton(), 12);

    RadioRange unset(parent);
    unset.DefineRange(-1, 12);
    unset.ChooseButton(10);
    EXPECT_EQ(IsDlgButtonChecked(parent, 10), 0u);
    EXPECT_EQ(unset.ChosenButton(), -1);
    RadioRange noDialog;
    noDialog.DefineRange(10, 12);
    EXPECT_EQ(noDialog.ChosenButton(), -1);
}

// A range whose last item is -1 is not set, whatever its first item: its
// buttons are neither chosen nor reported, though they exist and the ids
// lie between the two ends.
TEST_F(Controls, ARadioRangeEndingAtMinusOneIsNotSet) {
    for (int id = -3; id <= -1; ++id) Child("BUTTON", BS_RADIOBUTTON, id);
    CheckDlgButton(parent, -2, BST_CHECKED);
    RadioRange radios(parent);
    radios.DefineRange(-3, -1);
    EXPECT_EQ(radios.ChosenButton(), -1);
    radios.ChooseButton(-3);
    EXPECT_EQ(IsDlgButtonChecked(parent, -3), 0u);
    EXPECT_EQ(IsDlgButtonChecked(parent, -2), static_cast<UINT>(BST_CHECKED)) << "the checked button stays";

    radios.DefineRange(-3, -2);  // the same buttons in a range that is set
    EXPECT_EQ(radios.ChosenButton(), -2);
    radios.ChooseButton(-3);
    EXPECT_EQ(IsDlgButtonChecked(parent, -3), static_cast<UINT>(BST_CHECKED));
}

// Without a dialog the range reaches no window at all: not even a top-level
// button that carries an id of the range.
TEST_F(Controls, ARadioRangeWithoutADialogTouchesNoWindow) {
    HWND loose = CreateWindowExA(0, "BUTTON", "", WS_POPUP | BS_RADIOBUTTON, 0, 0, 50, 20, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(loose, nullptr);
    SetWindowLongPtrA(loose, GWLP_ID, 11);
    RadioRange noDialog;
    noDialog.DefineRange(10, 12);
    noDialog.ChooseButton(11);
    EXPECT_EQ(SendMessageA(loose, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(loose, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(noDialog.ChosenButton(), -1);

    noDialog.AttachDialog(parent);  // once attached, the dialog's own buttons count
    Child("BUTTON", BS_RADIOBUTTON, 12);
    noDialog.ChooseButton(12);
    EXPECT_EQ(noDialog.ChosenButton(), 12);
    EXPECT_EQ(SendMessageA(loose, BM_GETCHECK, 0, 0), BST_CHECKED) << "the loose button is not the dialog's";
    DestroyWindow(loose);
}

TEST_F(Controls, ItemWindowsByNumber) {
    HWND a = Child("STATIC", 0, 42);
    EXPECT_EQ(DialogItemWindow(parent, 42), a);
    EXPECT_EQ(DialogItemWindow(parent, 43), nullptr);
}
