// Every interface the module publishes, each as a table of its procedures
// found through the broker (support/proc_table.h), for the suites that
// drive all of them: the out-of-memory sweep and the thread stress test.
#ifndef QEV_TESTS_SUPPORT_MODULE_PROCS_H_
#define QEV_TESTS_SUPPORT_MODULE_PROCS_H_

#include "qev/qev.h"
#include "qevhost/broker.h"
#include "support/proc_table.h"

namespace qev_test {

// Expands each interface's method list into a struct of typed procedure pointers, then gathers the
// structs into one object that a suite can build from a broker in a single step. Building looks up
// every row at once, and a missing row leaves a null pointer instead of failing. A suite therefore
// checks complete() before it calls through the tables.
QEV_TEST_PROC_TABLE(ObjectProcs, POS_OBJECT_INTERFACE, POS_OBJECT_METHODS);
QEV_TEST_PROC_TABLE(StaticsProcs, POS_OBJECT_STATICS,
                    POS_OBJECT_STATICS_METHODS);
QEV_TEST_PROC_TABLE(NumberProcs, POS_NUMBER_INTERFACE, POS_NUMBER_METHODS);
QEV_TEST_PROC_TABLE(StringProcs, POS_STRING_INTERFACE, POS_STRING_METHODS);
QEV_TEST_PROC_TABLE(UnicodeProcs, POS_UNICODE_STRING_INTERFACE,
                    POS_UNICODE_STRING_METHODS);
QEV_TEST_PROC_TABLE(BinDataProcs, POS_BIN_DATA_INTERFACE,
                    POS_BIN_DATA_METHODS);
QEV_TEST_PROC_TABLE(RawPointerProcs, POS_RAW_POINTER_INTERFACE,
                    POS_RAW_POINTER_METHODS);
QEV_TEST_PROC_TABLE(ArrayProcs, POS_ARRAY_INTERFACE, POS_ARRAY_METHODS);
QEV_TEST_PROC_TABLE(DictProcs, POS_DICT_INTERFACE, POS_DICT_METHODS);
QEV_TEST_PROC_TABLE(IteratorProcs, POS_DICT_ITERATOR_INTERFACE,
                    POS_DICT_ITERATOR_METHODS);
QEV_TEST_PROC_TABLE(StreamerProcs, POS_STREAMER_INTERFACE,
                    POS_STREAMER_METHODS);
QEV_TEST_PROC_TABLE(ValidatorProcs, POS_VALIDATOR_INTERFACE,
                    POS_VALIDATOR_METHODS);
QEV_TEST_PROC_TABLE(StructValidatorProcs, POS_STRUCT_VALIDATOR_INTERFACE,
                    POS_STRUCT_VALIDATOR_METHODS);
QEV_TEST_PROC_TABLE(DirProcs, QEV_UTILS_DIR_INTERFACE, QEV_UTILS_DIR_METHODS);
QEV_TEST_PROC_TABLE(TempFileProcs, QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
                    QEV_UTILS_TEMP_FILE_STREAM_METHODS);

// One table per published interface; complete() says whether the broker
// had every row of every one.
struct ModuleProcs {
  // Leaves the procedures null, for an object that is declared before a broker is there and
  // assigned later.
  ModuleProcs() = default;
  // The module must have published its procedures on this broker by now, as nothing is looked up
  // again later. The tables keep the pointers and not the broker.
  explicit ModuleProcs(const qevhost::Broker& broker)
      : object(broker),
        statics(broker),
        number(broker),
        string(broker),
        unicode(broker),
        binData(broker),
        rawPointer(broker),
        array(broker),
        dict(broker),
        iterator(broker),
        streamer(broker),
        validator(broker),
        structValidator(broker),
        dir(broker),
        tempFile(broker) {}

  // A new table has to be added in three places: as a field, in the constructor above and here.
  // Left out of the constructor, it still compiles but stays null, and left out here as well,
  // nothing would show it.
  bool complete() const {
    return object.complete() && statics.complete() && number.complete() &&
           string.complete() && unicode.complete() && binData.complete() &&
           rawPointer.complete() && array.complete() && dict.complete() &&
           iterator.complete() && streamer.complete() &&
           validator.complete() && structValidator.complete() &&
           dir.complete() && tempFile.complete();
  }

  // The tables are filled in the order of these declarations, whatever the order of the
  // initialisers.
  ObjectProcs object;
  StaticsProcs statics;
  NumberProcs number;
  StringProcs string;
  UnicodeProcs unicode;
  BinDataProcs binData;
  RawPointerProcs rawPointer;
  ArrayProcs array;
  DictProcs dict;
  IteratorProcs iterator;
  StreamerProcs streamer;
  ValidatorProcs validator;
  StructValidatorProcs structValidator;
  DirProcs dir;
  TempFileProcs tempFile;
};

}  // namespace qev_test

#endif  // QEV_TESTS_SUPPORT_MODULE_PROCS_H_
