// The design-token JSON reader (TokenImporter::parseTokensJSON): W3C tokens
// and design-tool variable exports, with references, aliases, collections
// and modes. Its parts, each in a file of its own:
//   TokenJSONValues       what a value stands for (colour objects, aliases, forms)
//   TokenJSONNames        the names of the entries, whole by node, kept by their start
//   TokenJSONWalk         the walk over the document, gathering entries
//   TokenJSONCollections  a design tool's collections and modes, and their names
//   TokenJSONReferences   the references followed to a colour, and the tokens

#include "Tokens/TokenImporter.h"

#include "Tokens/TokenJSONCollections.h"
#include "Tokens/TokenJSONNames.h"
#include "Tokens/TokenJSONReferences.h"
#include "Tokens/TokenJSONWalk.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tessik::TokenImporter {

QList<DesignToken> parseTokensJSON(const QString& text, const QString& set, Notes* notes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || (!document.isObject() && !document.isArray())) return {};
    const QJsonValue root =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    TokenJSON::Collections collections;
    TokenJSON::Names names;
    TokenJSON::Walk walk(text, root, collections, names);
    TokenJSON::Path path(names);
    walk.walk(root, path);
    // Names are final once collections that share names are told apart.
    collections.nameApart(walk.entries(), names);
    const TokenJSON::References references(walk.entries(), walk.ids(), walk.colourSpace(), collections,
                                           names);
    if (notes) {
        if (walk.cut()) notes->leftOutDeeperThan = maximumPaletteDepth;
        notes->modes = collections.modes();
    }
    return references.tokens(set, notes);
}

} // namespace tessik::TokenImporter
