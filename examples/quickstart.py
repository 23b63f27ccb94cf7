"""A first look at quorlane-core."""
import quorlane_core

print("quorlane-core offers:", ", ".join(name for name in quorlane_core.__all__ if not name.startswith("_")))

# Dialect names are checked before any work is done.
try:
    quorlane_core.transpile("SELECT 1", "postgres", "no-such-dialect")
except ValueError as err:
    print("refused:", err)

# Translate a MySQL query for PostgreSQL: the result is a dict with one text per statement.
query = "SELECT `id`, `name` FROM `users` WHERE `age` > 21 ORDER BY `name` LIMIT 5"
result = quorlane_core.transpile(query, "mysql", "postgres")
if result["success"]:
    print("postgres:", ";\n".join(result["transpiled_sql"]))
else:
    print("could not transpile:", result["error"])

# Formatting writes each statement back in the dialect's own spelling.
formatted = quorlane_core.format_sql("select [name], [age] from [users] where [age] >= 18 order by [name]", "tsql")
print("tsql:", formatted["formatted_sql"] if formatted["success"] else formatted["error"])
