#pragma once

#include <QString>

#include <vector>

// A label is its layout's own printer text (code) with values put into it (data): database columns, the
// label's record, parameters. The code's commands go to the printer as they are; a value can never start,
// end or change a format, whatever it holds.
//
// The ZPL text is read as the printer reads it: a command is a prefix (format "^", control "~", or their
// stand-ins RS and DLE) and a two-letter name; ^CC, ^CT and ^CD (and their "~" forms) change the prefixes
// and the delimiter; field data runs from ^FD (or ^FV) to the next command. Where a value lands decides how
// it is encoded:
//  - in field data: the prefixes and the field's hexadecimal indicator are written in hexadecimal under ^FH,
//    as are the separators bar-code data carries (EOT, FS, GS, RS, US: GS1 and ISO 15434 data stay
//    decodable); the other control characters are dropped. When the field has no ^FH of its own and a value
//    needs one, "^FH" is put just before the field's ^FD, with an indicator the field's own text does not use
//    (so that text keeps its meaning); a field that needs nothing is left exactly as it was;
//  - among a command's parameters, in a comment or outside any format: the prefixes and every control
//    character are dropped;
//  - where the printer would read it as a command's name, or as the new prefix, delimiter or indicator of
//    ^CC, ^CT, ^CD or ^FH: the value is dropped whole.
struct TrechoZpl {
    QString texto;
    bool valor = false;  // true: a value put into the layout; false: the layout's own text
};

// Encodes the values in place (the layout's own text gains only the "^FH" a field needs) and returns the
// whole label.
QString CodificaValoresZpl(std::vector<TrechoZpl>& trechos);
