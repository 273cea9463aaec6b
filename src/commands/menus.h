#pragma once
// The main window's menus other than parameters and options: the warnings
// of the top menus while a command is armed, the graphics and panel menus,
// the checking menu, the contouring option panel, the standard file, edit,
// view, tools, window and help menus, and the menu-activation presets.
//
// Relies on the command execution for the views, the command panel's state,
// the side forms of the main window and the printing of the view.

namespace commands {

// Prepares the approximation form as the option panel of the contouring
// applications; in modes 3, 34 and 35 it stays visible.
void menus_contorneado();
void ver_menus_Click();

// The open handlers of the guarded top menus.
void mnuficheros_Click();
void mnuEdit_Click();
void verificar__Click();
void opciones_Click();
void parametros__Click();
void mnuHelp_Click();

void vista_xy_Click(int index);
void ver_menu_Click(int index);
void verificaciones_Click(int index);
void menuacti_Click();

// The standard menus.
void mnuFileNew_Click();
void mnuFileOpen_Click();
void mnuFileClose_Click();
void mnuFileSave_Click();
void mnuFileSaveAs_Click();
void mnuFileSaveAll_Click();
void mnuFileProperties_Click();
void mnuFilePageSetup_Click();
void mnuFilePrintPreview_Click();
void mnuFilePrint_Click();
void mnuFileSend_Click();
void mnuEditUndo_Click();
void mnuEditCut_Click();
void mnuEditCopy_Click();
void mnuEditPaste_Click();
void mnuEditPasteSpecial_Click();
void mnuViewToolbar_Click();
void mnuViewStatusBar_Click();
void mnuViewRefresh_Click();
void mnuViewOptions_Click();
void mnuViewWebBrowser_Click();
void mnuToolsOptions_Click();
void mnuWindowNewWindow_Click();
void mnuWindowCascade_Click();
void mnuWindowTileHorizontal_Click();
void mnuWindowTileVertical_Click();
void mnuWindowArrangeIcons_Click();
void mnuHelpContents_Click();

}  // namespace commands
