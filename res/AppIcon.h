#pragma once

class QIcon;

// The application icon (icon resource 128), in every size the program ships.
QIcon AppIcon();
