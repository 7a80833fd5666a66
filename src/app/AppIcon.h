#pragma once

class QIcon;

// The application icon (a bell over an open book), drawn at the sizes desktops ask for.
QIcon AppIcon();
