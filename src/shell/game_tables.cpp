#include "shell/game_tables.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "inventory/catalogue.h"
#include "inventory/drop_rules.h"
#include "inventory/table_check.h"
#include "platform/engine/table.h"
#include "game/answers.h"
#include "game/save_keys.h"
#include "views/completion.h"

namespace tw::shell {
namespace {

/// What a load has installed, put back as it was when a later table fails.
class Rollback {
public:
    template <typename T, typename Install>
    void install(T next, Install installer) {
        auto before = std::make_shared<T>(installer(std::move(next)));
        undo_.push_back([before, installer] { installer(std::move(*before)); });
    }
    void undo() {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
        undo_.clear();
    }

private:
    std::vector<std::function<void()>> undo_;
};

}  // namespace

std::optional<platform::ContentError> loadTables(const platform::ContentSet& content) {
    Rollback done;
    try {
        // In the order the tables name each other: each is read against the ones installed
        // before it, and on a fault all of them are put back.
        done.install(game::readKeys(content, views::viewCount(content)), game::installKeys);
        done.install(views::readCompletion(content), views::installCompletion);
        done.install(game::readAnswers(content), game::installAnswers);
        done.install(inventory::readCatalogue(content), inventory::installCatalogue);
        if (auto fault = inventory::checkBar(content, inventory::catalogue())) {
            done.undo();
            return fault;
        }
        done.install(inventory::readClosing(content), inventory::installClosing);
        done.install(inventory::readDropRules(content), inventory::installDropRules);
        return std::nullopt;
    } catch (platform::TableFault& f) {
        done.undo();
        return std::move(f.error);
    }
}

}  // namespace tw::shell
