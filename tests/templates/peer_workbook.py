#!/usr/bin/python3
"""Writes the template workbook of the run tests, or a three-sheet workbook
of texts (used range from B3, Windows-1252 letters, cells holding a TAB or a
line break), or reads a saved workbook back as an independent peer: every
non-empty cell of every sheet with its value, its kind (text or number), its
formula and its comment, as JSON.
  peer_workbook.py make OUT.xlsx
  peer_workbook.py elements OUT.xlsx   (make's workbook naming one element)
  peer_workbook.py sheets OUT.xlsx
  peer_workbook.py read FILE.xlsx"""
import json
import sys

import openpyxl
from openpyxl.comments import Comment


def make(path):
    book = openpyxl.Workbook()
    first = book.active
    first.title = "Portada"
    first["A1"] = "Cliente"
    data = book.create_sheet("Datos")
    data["A1"] = "Pieza"
    data["B2"] = "=1+1"
    data["C6"] = "old"
    data["C6"].comment = Comment("viejo", "autor")
    data["H6"] = "keep"
    data["D9"] = 7.5
    data["C8"] = "=SUM(C6:G6)"
    book.save(path)


def elements(path):
    make(path)
    book = openpyxl.load_workbook(path)
    data = book["Datos"]
    data["A13"] = "LOC1"
    data["B13"] = "X"
    book.save(path)


def sheets(path):
    book = openpyxl.Workbook()
    first = book.active
    first.title = "Medidas"
    first["B3"] = "B3"
    first["C3"] = "Señal ñ €"
    first["D4"] = "a\tb"
    first["C5"] = "x\ny"
    first["E7"] = "Ü ä ç ß"
    second = book.create_sheet("Segunda")
    second["A1"] = "A1 two"
    second["B2"] = "café"
    third = book.create_sheet("Tercera")
    third["B2"] = "B2 three"
    third["C4"] = "línea\r\notra"
    book.save(path)


def read(path):
    out = {}
    for data_only in (False, True):
        book = openpyxl.load_workbook(path, data_only=data_only)
        for sheet in book.worksheets:
            cells = out.setdefault(sheet.title, {})
            for row in sheet.iter_rows():
                for c in row:
                    if c.value is None and c.comment is None:
                        continue
                    entry = cells.setdefault(c.coordinate, {})
                    key = "value" if data_only else "raw"
                    entry[key] = c.value
                    entry["number" if data_only else "raw_number"] = isinstance(c.value, (int, float))
                    entry["comment"] = c.comment.text if c.comment else None
    print(json.dumps(out))


if __name__ == "__main__":
    {"make": make, "elements": elements, "sheets": sheets, "read": read}[sys.argv[1]](sys.argv[2])
