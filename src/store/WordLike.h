#pragma once

struct sqlite3;

// Makes LIKE on the connection match without regard to case in every alphabet: like(pattern,
// text[, escape]) decodes both texts from the code page and compares them case-folded, with "%"
// and "_" as wildcards. Accents still count. Registering again replaces the same function. The word
// store runs it on each of its connections as it opens them (OpenWordBase hands it to OpenDatabase
// as their set-up); it holds that connection's mutex. False without a connection or on failure.
bool RegisterWordSearch(sqlite3* connection);
