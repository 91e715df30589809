// The IDE's per-user registry settings that the two localization operations
// change: the locale values and three pieces of the saved window layout.
#pragma once

// Rewrites every value of "\Software\Embarcadero\Locales" with "CHS" (true) or
// "EN" (false). A missing key changes nothing; a refused write raises the
// registry layer's error after the values before it were written.
void SetIdeLocale(bool chinese);
// Deletes the "Toolbars" key, the "Collapsed Categories" value of "ToolForm"
// and the "ToolForm\Mapping" key of the IDE's settings. Never raises.
void ResetIdeLayout();
