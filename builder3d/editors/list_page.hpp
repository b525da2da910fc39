// The list buttons of a list editor page in either data builder: Next,
// Previous, Insert, Delete and Add on a `database` list and its shown
// record. Every button first stores the shown record (a check may refuse
// it, and the button then does nothing), then moves, removes or adds, and
// shows the record at the position. Insert and Add on a full list are
// refused with the builder's full-list box and the editor goes on.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "builder3d/bridge_state.hpp"
#include "builder3d/database.hpp"
#include "builder3d/editors/dialog_support.hpp"

namespace tyx::builder3d {

// The address line of a list editor page: the position of the shown record
// (from 1; 0 in an empty list), the number of records, and 1 while the list
// has a record (what greys the buttons that need one).
struct ListAddress {
  std::string position;
  std::string count;
  int not_empty = 0;

  template <class Record>
  void show(const database<Record>& list) {
    const int number = list.number();
    position = std::to_string(number > 0 ? list.position() + 1 : 0);
    count = std::to_string(number);
    not_empty = number > 0 ? 1 : 0;
  }
};

template <class Record>
class ListPage {
 public:
  // `show` refreshes the page after the shown record changed.
  ListPage(database<Record>& list, Record& shown, const BridgeState& builder, std::function<void()> show = {})
      : list_(list), shown_(shown), builder_(builder), show_(std::move(show)) {}

  // Checks (and may complete) the shown record before it is stored: false
  // refuses it, after the check has said why.
  std::function<bool(Record&)> accept;
  // Delete of the last record clears the shown one.
  bool clear_when_emptied = true;

  // Stores the shown record at the position (an empty list stores nothing).
  bool store() {
    if (list_.number() == 0) return true;
    if (accept) {
      Record edited = shown_;
      if (!accept(edited)) return false;
      shown_ = std::move(edited);
    }
    list_.update_database(shown_);
    return true;
  }
  // Shows the record at the position. Returns 1 (the dialog stays open).
  int load() {
    if (list_.number() > 0) list_.current(shown_);
    if (show_) show_();
    return 1;
  }
  int next() { return move([this] { list_.next(); }); }
  int previous() { return move([this] { list_.previous(); }); }
  int remove() {
    return move([this] {
      list_.del();
      if (list_.number() == 0 && clear_when_emptied) shown_.clear_entry();
    });
  }
  int go_to(int index) { return move([this, index] { list_.go_to(index); }); }
  // Insert (before the position) or Add (at the end) of a new record that
  // `make` fills from a copy of the shown one; without `make` it is the
  // shown record cleared. `make` returning false adds nothing.
  int add(bool insert, const std::function<bool(Record&)>& make = {}) {
    if (!store()) return 1;
    if (list_.full()) {
      builder_.ui.warning(builder_.full_list_message(list_.capacity(), insert));
      return 1;
    }
    Record fresh = shown_;
    if (make) {
      if (!make(fresh)) return load();
    } else {
      fresh.clear_entry();
    }
    if (insert && list_.number() > 0) {
      list_.insert(fresh);
    } else {
      list_.add(fresh);
    }
    return load();
  }
  // The five list buttons on this page; Insert and Add make the new record
  // with `make` as `add` does.
  ListButtons buttons(const std::function<bool(Record&)>& make = {}) {
    return {[this] { return next(); }, [this] { return previous(); }, [this, make] { return add(true, make); },
            [this] { return remove(); }, [this, make] { return add(false, make); }};
  }
  // Cancel of the editor: the list as it was at `list.backup()`, shown from
  // its first record.
  void cancel() {
    list_.cancel();
    list_.beginning();
    if (list_.number() > 0) list_.current(shown_);
  }

 private:
  template <class Step>
  int move(Step step) {
    if (!store()) return 1;
    step();
    return load();
  }

  database<Record>& list_;
  Record& shown_;
  const BridgeState& builder_;
  std::function<void()> show_;
};

}  // namespace tyx::builder3d
