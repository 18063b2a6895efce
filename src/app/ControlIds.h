#pragma once
// The numbers of the main dialog's controls and of its menu commands. Every
// widget carries its number as the dynamic property "controlId", every menu
// action its command number as "commandId".

namespace quorvale {

inline constexpr char controlIdProperty[] = "controlId";
inline constexpr char commandIdProperty[] = "commandId";

enum ControlId : int {
    noControlId = -1,
    townPickerId = 1000,
    postalCodeEditId = 1001,
    surnameEditId = 1002,
    findButtonId = 1003,
    streetPickerId = 1005,
    areaCodeEditId = 1006,
    numberEditId = 1007,
    progressBarId = 1008,
    statusTextId = 1009,
    resultListId = 1010,
    surnamePanelId = 1011,
    postalCodePanelId = 1012,
    streetPanelId = 1013,
    phonePanelId = 1014,
    townPanelId = 1015,
    keepPanelId = 1016,
    keepResultsBoxId = 1017,
    surnameMatchPickerId = 1018,
    firstNamePanelId = 1019,
    firstNameEditId = 1020,
};

enum CommandId : int {
    newSearchCommand = 40001,
    saveSearchCommand = 40002,
    exitCommand = 40003,
    copySelectionCommand = 40004,
    selectAllCommand = 40005,
    printCommand = 40006,
};

// The notification that comes with a control's command; the town picker's
// command acts only on a selection change.
enum CommandNotification : int {
    noNotification = 0,
    selectionChangeNotification = 1,
};

}  // namespace quorvale
