#pragma once

class CDatabase;
struct sqlite3;

// Makes LIKE on the connection match without regard to case in every alphabet: like(pattern,
// text[, escape]) decodes both texts from the code page and compares them case-folded, with "%"
// and "_" as wildcards. Accents still count. Registering again replaces the same function, so the
// call may be repeated; it takes the connection's turn and then its mutex. False without a connection
// or on failure.
bool RegisterWordSearch(CDatabase* db);
// The same on a connection handle of the store's own, holding only that connection's mutex: for the
// reading connection, which its own mutex guards instead of the turn.
bool RegisterWordSearchOn(sqlite3* handle);
