#pragma once

// What the program says about itself (the version block).
inline constexpr char kAppName[] = "Lexibell";
inline constexpr char kAppVersion[] = "1.0.0.1";
inline constexpr char kAppDescription[] = "Learn foreign words";
