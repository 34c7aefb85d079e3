#include "shell/game_tables.h"

#include "inventory/catalogue.h"
#include "inventory/table_check.h"
#include "platform/engine/table.h"

namespace tw::shell {

std::optional<platform::ContentError> loadTables(const platform::ContentSet& content) {
    try {
        // Read in the order the tables name each other; a table reads the ones before it as
        // installed, so each is installed as soon as it holds, and all are put back on a fault.
        inventory::Catalogue before = inventory::installCatalogue(inventory::readCatalogue(content));
        const auto restore = [&] { inventory::installCatalogue(std::move(before)); };
        if (auto fault = inventory::checkBar(content, inventory::catalogue())) {
            restore();
            return fault;
        }
        return std::nullopt;
    } catch (platform::TableFault& f) {
        return std::move(f.error);
    }
}

}  // namespace tw::shell
