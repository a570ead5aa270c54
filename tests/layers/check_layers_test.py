#!/usr/bin/env python3
"""The layering check on small trees: it finds each kind of wrong arrow and passes a tree
whose arrows all point down."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def MakeTree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


# A tree whose arrows all point down: a picker over the layer, the layer over the platform.
SOUND = {
    "CMakeLists.txt": "add_subdirectory(db)\n",
    "platform/qlm32.h": "",
    "db/CMakeLists.txt": "add_library(daybrook_db STATIC tables.cpp)\n"
    "target_link_libraries(daybrook_db PUBLIC platform qlm32)\n",
    "db/tables.h": '#include "qlm32.h"\n',
    "db/tables.cpp": '#include "db/tables.h"\n#include <cstring>\n',
    "pickers/CMakeLists.txt": "add_library(daybrook_pickers STATIC picker.cpp)\n"
    "target_link_libraries(daybrook_pickers\n    PRIVATE daybrook_db Qt6::Widgets)\n",
    "pickers/picker.cpp": '#include "db/tables.h"\n#include <QWidget>\n',
    "options/CMakeLists.txt": "add_library(daybrook_options STATIC dialog.cpp)\n",
    "options/dialog.cpp": '#include "db/tables.h"\n',
    "suite/utility/CMakeLists.txt": "add_library(qlm32 SHARED calls.cpp)\n",
    "suite/utility/include/corvane/presenter.h": '#include "qlm32.h"\n',
    "suite/utility/calls.cpp": '#include "corvane/presenter.h"\n',
    "suite/engine/src/storage.h": "",
    "suite/engine/src/backend.cpp": '#include "lmdb/lmdb_backend.h"\n#include "pg/pg_backend.h"\n',
    "suite/engine/src/lmdb/lmdb_backend.h": '#include "storage.h"\n',
    "suite/engine/src/lmdb/database.h": "",
    "suite/engine/src/pg/pg_backend.h": '#include "storage.h"\n',
    "suite/engine/src/pg/pg_connection.h": "",
    "tests/engine/database_test.cpp": '#include "lmdb/database.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def Violations(self, changes):
        with tempfile.TemporaryDirectory() as root:
            MakeTree(root, {**SOUND, **changes})
            return check_layers.Violations(root)

    def test_a_tree_whose_arrows_point_down_passes(self):
        self.assertEqual(self.Violations({}), [])

    def test_each_wrong_arrow_is_named_with_its_place(self):
        cases = [
            ("an include up the table", {"db/tables.cpp": '#include "pickers/picker.h"\n',
                                         "pickers/picker.h": ""},
             'db/tables.cpp:1: #include "pickers/picker.h": db/ may not use pickers/'),
            ("an include across a row", {"options/dialog.cpp": '#include "pickers/picker.h"\n',
                                         "pickers/picker.h": ""},
             'options/dialog.cpp:1: #include "pickers/picker.h": options/ may not use pickers/'),
            ("a stand-in's own header", {"db/tables.cpp": '\n#include "corvane/presenter.h"\n'},
             'db/tables.cpp:2: #include "corvane/presenter.h": db/ reaches suite/utility/ only'),
            ("a stand-in's own header in angle brackets",
             {"db/tables.cpp": "#include <corvane/presenter.h>\n"},
             "db/tables.cpp:1: #include <corvane/presenter.h>: db/ reaches suite/utility/ only"),
            ("an angle include up the table", {"db/tables.cpp": "#include <pickers/picker.h>\n",
                                               "pickers/picker.h": ""},
             "db/tables.cpp:1: #include <pickers/picker.h>: db/ may not use pickers/"),
            ("one engine backend using the other",
             {"suite/engine/src/pg/pg_connection.h": '#include "lmdb/database.h"\n'},
             'suite/engine/src/pg/pg_connection.h:1: #include "lmdb/database.h": '
             "suite/engine/src/pg/ may not use suite/engine/src/lmdb/"),
            ("a backend reached round its entry",
             {"suite/engine/src/backend.cpp": '#include "pg/pg_connection.h"\n'},
             'suite/engine/src/backend.cpp:1: #include "pg/pg_connection.h": '
             "suite/engine/src/pg/ is reached only through"),
            ("a folder the table does not know", {"newtool/main.cpp": '#include "db/tables.h"\n'},
             "newtool/: a folder the layers do not know: add it to the layer table"),
            ("a folder in a group the table does not know",
             {"suite/newlib/calls.cpp": '#include "qlm32.h"\n'},
             "suite/newlib/: a folder the layers do not know: add it to the layer table"),
            ("Qt below the windows", {"db/tables.cpp": "#include <QString>\n"},
             "db/tables.cpp:1: #include <QString>: db/ knows nothing of Qt"),
            ("a link across a row", {"options/CMakeLists.txt":
                                     "add_library(daybrook_options STATIC dialog.cpp)\n"
                                     "target_link_libraries(daybrook_options PRIVATE\n"
                                     "    daybrook_db daybrook_pickers)\n"},
             "options/CMakeLists.txt:2: daybrook_options links daybrook_pickers: options/ may"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                found = self.Violations(changes)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(expected), found[0])

    def test_the_exit_status_says_whether_an_arrow_is_wrong(self):
        with tempfile.TemporaryDirectory() as root:
            MakeTree(root, SOUND)
            self.assertEqual(check_layers.main(["check_layers.py", root]), 0)
            MakeTree(root, {"db/tables.cpp": '#include "pickers/picker.h"\n',
                            "pickers/picker.h": ""})
            self.assertEqual(check_layers.main(["check_layers.py", root]), 1)


if __name__ == "__main__":
    unittest.main()
