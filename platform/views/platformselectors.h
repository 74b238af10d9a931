// The selectors the platform's responders take, or that its standard items and panels send: one name
// for each action text, for the action tables, menus, toolbars and validation of every layer. The texts
// are data (menus, shortcut files and tests name them): they never change.
#pragma once

namespace platform::selector
{

inline constexpr char kAddFontTrait[] = "addFontTrait:";
inline constexpr char kArrangeInFront[] = "arrangeInFront:";
inline constexpr char kCancel[] = "cancel:";
inline constexpr char kChangeFont[] = "changeFont:";
inline constexpr char kCopy[] = "copy:";
inline constexpr char kCut[] = "cut:";
inline constexpr char kOrderFrontColorPanel[] = "orderFrontColorPanel:";
inline constexpr char kOrderFrontFontPanel[] = "orderFrontFontPanel:";
inline constexpr char kPaste[] = "paste:";
inline constexpr char kPerformClose[] = "performClose:";
inline constexpr char kPerformMiniaturize[] = "performMiniaturize:";
inline constexpr char kPerformZoom[] = "performZoom:";
inline constexpr char kPrintDocument[] = "printDocument:";
inline constexpr char kRunToolbarCustomizationPalette[] = "runToolbarCustomizationPalette:";
inline constexpr char kSelectAll[] = "selectAll:";
inline constexpr char kSelectPicker[] = "selectPicker:";
inline constexpr char kShowWindowOfItem[] = "showWindowOfItem:";
inline constexpr char kToggleToolbarShown[] = "toggleToolbarShown:";

// The command menus of the layers above (the view's and the window kit's) carry these: an item that
// runs the command its tag names, and an item that holds a submenu.
inline constexpr char kInvokeCommand[] = "invokeCommand:";
inline constexpr char kSubmenuAction[] = "submenuAction:";

} // namespace platform::selector
