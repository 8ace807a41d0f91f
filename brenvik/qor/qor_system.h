#pragma once
// What the library asks of the operating system: which Windows runs (the dialogs fade in only
// on the newer ones) and where the shell's special folders are. Elsewhere there is no Windows
// version (0) and the folders that the program asks for have their usual stand-ins: the home
// folder for the user's profile and /etc for the Windows folder.

#include <QString>

namespace brenvik {

// Shell special folders by their CSIDL numbers.
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 16;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_WINDOWS = 36;
inline constexpr int CSIDL_PROFILE = 40;

// The folder's path, or an empty text when the system has no such folder.
QString GetSpecialFolderPath(int csidl);

// The version record as the system reports it (the newer versions' numbers already taken
// from the workstation service).
struct TqorOSVersionInfo {
    bool Win9x = false;
    int Major = 0;
    int Minor = 0;
    int Build = 0;
    bool Workstation = false;   // product type 1; the server editions are not
    QString ServicePack;        // the 9x family's second character "A" marks 98 SE
};

// The library's numbering: 95 is 1, 98 2, 98 SE 3, NT 4, ME 5, 2000 6, XP 7, Vista 8, 7 9,
// 8 10, 8.1 11, 10 12, 11 13; anything else (2003, the server editions of 6.x) 0.
int WindowsVersionNumber(const TqorOSVersionInfo &info);
// The running system's number; 0 when it is not Windows.
int GetWindowsVersion();

} // namespace brenvik
